#pragma once

#include <cmath>

namespace cdv
{

// Last guard on the way to the host: non-finite samples become 0, and anything beyond
// +-2 bends softly toward, but never reaches, +-4.
inline float outputSafety(float x)
{
    // The curve rounds to exactly 4 in single precision once t passes about 2^24.
    constexpr float largestBelowFour = 3.99999976f;
    if (!std::isfinite(x))
        return 0.0f;
    const float a = std::fabs(x);
    if (a <= 2.0f)
        return x;
    const float t = (a - 2.0f) * 0.5f;
    const float y = std::fmin(2.0f + 2.0f * t / (1.0f + t), largestBelowFour);
    return x < 0.0f ? -y : y;
}

} // namespace cdv
