#pragma once

#include <cmath>

namespace cdv
{

// Advances a phase in cycles by inc and drops its integer part, keeping it in 0..1.
inline float advancePhase(float phase, float inc)
{
    const float p = phase + inc;
    return p - std::floor(p);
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
