#pragma once

#include "ControlContext.h"
#include "FastMath.h"
#include "FilterPrimitives.h"

#include <cmath>

namespace cdv
{

// Stereo-linked leveler and soft-knee compressor: one gain for both channels. The leveler
// rides the level toward the voicing's target while the guitar plays; the compressor's ratio
// grows with the same macro.
class LevelerCompressor
{
public:
    void prepare(float fs);
    // Average level back to -24 dB, gains to unity, envelope cleared.
    void reset();
    // The voicing's columns are read at the control ticks: no coefficient to set.
    void setVoicing(const float* /*voicing*/) {}
    // gateThreshold0 is channel 0's gate threshold from the clean-up.
    void controlTick(const ControlContext& ctx, float gateThreshold0);

    // Scales v[0..numChannels) by the common gain and tracks the block's largest reduction.
    void process(float* v, int numChannels, float smoothCoef)
    {
        float peak = std::fabs(v[0]);
        for (int c = 1; c < numChannels; ++c)
        {
            const float a = std::fabs(v[c]);
            peak = a > peak ? a : peak;
        }
        meanSquare += meanSquareRate * (peak * peak - meanSquare);
        levelerGain += smoothCoef * (levelerTarget - levelerGain);

        const float x = peak * levelerGain;
        followEnvelope(envelope, x, releaseAttack);

        float reduction = 0.0f;
        if (ratio > 1.0001f)
        {
            const float e = envelope + 1e-9f;
            const float over = 6.0206f * fastlog2(e > 1e-20f ? e : 1e-20f) - thresholdDb;
            if (over >= 3.0f)
                reduction = slope * over;
            else if (over > -3.0f)
                reduction = slope * ((over + 3.0f) * (over + 3.0f)) / 12.0f;
        }

        currentReduction = reduction + levelerCutDb;
        blockMaxReduction =
            currentReduction > blockMaxReduction ? currentReduction : blockMaxReduction;

        float gain = levelerGain;
        if (reduction > 0.0f)
            gain = levelerGain * fastpow2(-0.1660964f * reduction); // 10^(-reduction / 20)
        for (int c = 0; c < numChannels; ++c)
            v[c] = v[c] * gain;
    }

    void beginBlock() { blockMaxReduction = 0.0f; }
    float blockMaxReductionDb() const { return blockMaxReduction; }
    float currentReductionDb() const { return currentReduction; }
    float levelerGainDb() const { return gainDb; }
    float averageLevelDb() const { return avgDb; }
    float compressorRatio() const { return ratio; }
    float compressorThresholdDb() const { return thresholdDb; }

private:
    float fs = 48000.0f;
    float meanSquareRate = 0.0f;
    float releaseAttack[2] = {0.0f, 0.0f};

    // Level statistics and leveler.
    float meanSquare = 0.0f;
    float avgDb = -24.0f;
    float gainDb = 0.0f;
    float levelerTarget = 1.0f;
    float levelerGain = 1.0f;
    float levelerCutDb = 0.0f; // the leveler's cut counts as reduction, its boost does not

    // Compressor.
    float envelope = 0.0f;
    float ratio = 1.0f;
    float slope = 0.0f; // 1 - 1/ratio
    float thresholdDb = 0.0f;
    float currentReduction = 0.0f;
    float blockMaxReduction = 0.0f;
};

} // namespace cdv
