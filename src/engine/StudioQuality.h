#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the stage.
struct StudioQualityChannel
{
};

// Studio Quality: exciter, studio EQ and auto tilt.
class StudioQuality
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

    void beginBlock() { blockMaxHarmonics = 0.0f; }
    float blockMaxHarmonicsLevel() const { return blockMaxHarmonics; }

    float process(StudioQualityChannel& ch, float x)
    {
        (void)ch;
        return x;
    }

private:
    float blockMaxHarmonics = 0.0f;
};

} // namespace cdv
