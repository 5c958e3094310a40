#pragma once

#include "StereoSample.h"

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

// The same on both channels' phases at once.
inline StereoSample wrapPhase(StereoSample x)
{
    const StereoMask inRange = (x >= 0.0f) & (x < 2.0f);
    if ((inRange[0] & inRange[1] & inRange[2] & inRange[3]) != 0)
        return pick(x >= 1.0f, x - 1.0f, x);
    StereoSample out = x;
    for (int c = 0; c < 4; ++c)
        out[c] = wrapPhase(x[c]);
    return out;
}

// Advances a phase in cycles by inc, keeping it in 0..1.
inline float advancePhase(float phase, float inc)
{
    return wrapPhase(phase + inc);
}

// Parabolic sine approximation of a phase in cycles: about -sin(2 pi phase), range -1..1.
// Cheap enough for every sample, where a library sine is not allowed.
template <typename T> T parabolicSine(T phase)
{
    const T t = 2.0f * phase - 1.0f;
    const T q = 4.0f * t * (1.0f - magnitude(t));
    return q * (0.775f + 0.225f * magnitude(q));
}

} // namespace cdv
