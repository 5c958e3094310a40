#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the stage.
struct ModulationChannel
{
    float fastEnv = 0.0f;
    float slowEnv = 0.0f;
};

// Swell, glide and modulation: attack detection, volume swell, glide and the modulated delay line.
class SwellGlideModulation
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

    // Advances the two oscillators once per sample, before the channels run.
    void advancePhases() {}

    float process(ModulationChannel& ch, float x, float gateThreshold, int channelIndex)
    {
        (void)ch;
        (void)gateThreshold;
        (void)channelIndex;
        return x;
    }
};

} // namespace cdv
