#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the stage.
struct CleanupChannel
{
    float gateThreshold = 0.001f;
    float activity = 0.0f;
    float preEnergy = 0.0f;
    float postEnergy = 0.0f;
};

// NS1 clean-up: DC blocker, hum notches, dynamic mud cut and the seven-band noise expander.
// Also yields each channel's gate threshold and activity for the later stages.
class NoiseCleanup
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

    // Clears the block's clean-up energy sums.
    void beginBlock(ChannelDSPState* channels);
    // Energy removed in the block, in dB: the largest over the channels, 0..60.
    float cleanReductionDb(const ChannelDSPState* channels, int numChannels) const;
    // Largest activity over the channels at the last control tick.
    float largestActivity() const { return maxActivity; }

    float process(CleanupChannel& ch, float x)
    {
        ch.preEnergy += x * x;
        ch.postEnergy += x * x;
        return x;
    }

private:
    float maxActivity = 0.0f;
};

} // namespace cdv
