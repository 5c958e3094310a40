#pragma once

#include "StereoSample.h"

namespace cdv
{

// Cubic soft clipper: u - u^3/3 inside -1..1, flat at +-2/3 beyond. T is float or
// StereoSample.
template <typename T> T cubicSoftClip(T u)
{
    return pick(u > 1.0f, T{} + 2.0f / 3.0f,
                pick(u < -1.0f, T{} - 2.0f / 3.0f, u - u * u * u / 3.0f));
}

// Antiderivative of cubicSoftClip, for the first-order anti-aliased form
// (F(o) - F(p)) / (o - p).
template <typename T> T cubicSoftClipIntegral(T u)
{
    const T a = magnitude(u);
    return pick(a > 1.0f, (2.0f / 3.0f) * a - 0.25f, u * u / 2.0f - u * u * u * u / 12.0f);
}

} // namespace cdv
