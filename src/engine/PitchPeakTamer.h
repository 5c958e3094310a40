#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the stage.
struct PitchPeakChannel
{
};

// Pitch-peak tamer: four dynamic cuts at the voicing's resonances.
class PitchPeakTamer
{
public:
    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs, ChannelDSPState* channels);
    // Engine-wide and per-channel reset values.
    void reset(ChannelDSPState* channels);
    // Voicing-dependent coefficients; touches no filter state.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels);
    // Control-rate values, every 32 samples.
    void controlTick(const ControlContext& ctx, ChannelDSPState* channels, int numChannels);

    float process(PitchPeakChannel& ch, float x)
    {
        (void)ch;
        return x;
    }
};

} // namespace cdv
