#pragma once

namespace cdv
{

// Cubic soft clipper: u - u^3/3 inside -1..1, flat at +-2/3 beyond.
inline float cubicSoftClip(float u)
{
    if (u > 1.0f)
        return 2.0f / 3.0f;
    if (u < -1.0f)
        return -2.0f / 3.0f;
    return u - u * u * u / 3.0f;
}

// Antiderivative of cubicSoftClip, for the first-order anti-aliased form
// (F(o) - F(p)) / (o - p).
inline float cubicSoftClipIntegral(float u)
{
    const float a = u < 0.0f ? -u : u;
    if (a > 1.0f)
        return (2.0f / 3.0f) * a - 0.25f;
    return u * u / 2.0f - u * u * u * u / 12.0f;
}

} // namespace cdv
