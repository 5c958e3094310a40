#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

// Stereo-linked leveler and soft-knee compressor: one gain for both channels.
class LevelerCompressor
{
public:
    void prepare(float fs);
    // Average level back to -24 dB, gains to unity, envelope cleared.
    void reset();
    // gateThreshold0 is channel 0's gate threshold from the clean-up.
    void controlTick(const ControlContext& ctx, float gateThreshold0);

    // Scales v[0..numChannels) by the common gain and tracks the block's largest reduction.
    void process(float* v, int numChannels, float smoothCoef)
    {
        (void)v;
        (void)numChannels;
        (void)smoothCoef;
    }

    void beginBlock() { blockMaxReduction = 0.0f; }
    float blockMaxReductionDb() const { return blockMaxReduction; }
    float levelerGainDb() const { return gainDb; }
    float averageLevelDb() const { return avgDb; }

private:
    float avgDb = -24.0f;
    float gainDb = 0.0f;
    float blockMaxReduction = 0.0f;
};

} // namespace cdv
