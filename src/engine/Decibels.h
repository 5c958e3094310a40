#pragma once

#include "PortableMath.h"

namespace cdv
{

// Level in dB to a linear gain. For control ticks and setup: it evaluates a transcendental.
inline float dbToGain(float db)
{
    return portable::pow(10.0f, db / 20.0f);
}

// Linear gain (or level) to dB; the caller keeps it above zero.
inline float gainToDb(float gain)
{
    return 20.0f * portable::log10(gain);
}

} // namespace cdv
