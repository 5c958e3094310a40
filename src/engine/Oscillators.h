#pragma once

#include <cmath>

namespace cdv
{

// Advances a phase in cycles by inc and drops its integer part, keeping it in 0..1. For a
// phase in 0..1 and an increment below one cycle this equals p - floor(p) exactly, without
// the library call floor costs on plain x86-64.
inline float advancePhase(float phase, float inc)
{
    const float p = phase + inc;
    return p >= 1.0f ? p - 1.0f : p;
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
