#pragma once

#include <cmath>

namespace cdv
{

// x - floor(x): the fractional part of a phase in cycles. Phases plus their steps and offsets
// stay below two cycles, where this is one compare and no library call (floor is one on plain
// x86-64); the result is the same bit for bit.
inline float wrapPhase(float x)
{
    if (x >= 0.0f && x < 2.0f)
        return x >= 1.0f ? x - 1.0f : x;
    return x - std::floor(x);
}

// Advances a phase in cycles by inc, keeping it in 0..1.
inline float advancePhase(float phase, float inc)
{
    return wrapPhase(phase + inc);
}

// Parabolic sine approximation of a phase in cycles: about -sin(2 pi phase), range -1..1.
// Cheap enough for every sample, where a library sine is not allowed.
inline float parabolicSine(float phase)
{
    const float t = 2.0f * phase - 1.0f;
    const float q = 4.0f * t * (1.0f - std::fabs(t));
    return q * (0.775f + 0.225f * std::fabs(q));
}

} // namespace cdv
