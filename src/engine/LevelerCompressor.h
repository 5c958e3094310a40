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
    // Level statistics.
    static constexpr float kMeanSquareSeconds = 0.3f;  // the level detector's averaging time
    static constexpr float kAverageSeconds = 1.5f;     // the average level's time while playing
    static constexpr float kRestingAverageDb = -24.0f; // the average level after a reset
    static constexpr float kFloorDb = -60.0f;          // levels below count as this
    static constexpr float kPlayingOverGate = 1.5f;    // playing: the level above 1.5 x the gate
    // Leveler.
    static constexpr float kMaxStrength = 1.6f;        // macro x voicing strength, at most
    static constexpr float kTargetOffsetDb = -16.0f;   // the voicing's level target, shifted
    static constexpr float kMaxCutDb = 18.0f;          // the leveler's largest cut
    static constexpr float kMaxBoostDb = 12.0f;        // and boost, at full range
    static constexpr float kFallSeconds = 0.12f;       // toward a lower gain
    static constexpr float kRiseSecondsPerMs = 0.002f; // the voicing's rise time column, scaled
    static constexpr float kReturnSeconds = 0.05f;     // back to unity when switched off
    // Compressor.
    static constexpr float kReleaseSeconds = 0.06f;
    static constexpr float kAttackSeconds = 0.0004f;
    static constexpr float kRatioPerStrength = 4.0f; // ratio = 1 + 4 x strength
    static constexpr float kThresholdOverTargetDb = 4.0f;
    static constexpr float kKneeHalfWidthDb = 3.0f;        // the soft knee spans +-3 dB
    static constexpr float kDbPerOctave = 6.0206f;         // 20 log10(2): dB from log2
    static constexpr float kNegOctavesPerDb = -0.1660964f; // -log2(10) / 20: 10^(-dB/20) by pow2

    void prepare(float fs);
    // Average level back to -24 dB, gains to unity, envelope cleared.
    void reset();
    // The voicing's columns are read at the control ticks: no coefficient to set.
    void setVoicing(const VoicingRow& /*voicing*/) {}
    // gateThreshold0 is channel 0's gate threshold from the clean-up.
    void controlTick(const ControlContext& ctx, float gateThreshold0);

    // The slice, in place when out is in: every channel by the one gain.
    void processSlice(const StageSlice& s)
    {
        if (s.numChannels > 1)
            run<true>(s);
        else
            run<false>(s);
    }

    void beginBlock() { blockMaxReduction = 0.0f; }
    float blockMaxReductionDb() const { return blockMaxReduction; }
    float currentReductionDb() const { return currentReduction; }
    float levelerGainDb() const { return gainDb; }
    float averageLevelDb() const { return avgDb; }
    float compressorRatio() const { return ratio; }
    float compressorThresholdDb() const { return thresholdDb; }

private:
    // What a sample changes, as locals over the slice: as members they would go through memory
    // on every sample, since the slice's stores could alias them.
    struct Running
    {
        float meanSquare;
        float levelerGain;
        float envelope;
        float currentReduction;
        float blockMaxReduction;
    };

    template <bool kStereo> void run(const StageSlice& s)
    {
        Running r = {meanSquare, levelerGain, envelope, currentReduction, blockMaxReduction};
        for (int i = 0; i < s.length; ++i)
            s.out[i] = step<kStereo>(r, s.in[i]);
        meanSquare = r.meanSquare;
        levelerGain = r.levelerGain;
        envelope = r.envelope;
        currentReduction = r.currentReduction;
        blockMaxReduction = r.blockMaxReduction;
    }

    // One sample: the common gain from the louder channel; tracks the block's largest reduction.
    template <bool kStereo> StereoSample step(Running& r, StereoSample v) const
    {
        float peak = std::fabs(v[0]);
        if (kStereo)
        {
            const float a = std::fabs(v[1]);
            peak = a > peak ? a : peak;
        }
        r.meanSquare += meanSquareRate * (peak * peak - r.meanSquare);
        r.levelerGain += smoothCoef * (levelerTarget - r.levelerGain);

        const float x = peak * r.levelerGain;
        followEnvelope(r.envelope, x, releaseAttack);

        float reduction = 0.0f;
        if (ratio > 1.0001f)
        {
            const float e = r.envelope + 1e-9f;
            const float over = kDbPerOctave * fastlog2(e > 1e-20f ? e : 1e-20f) - thresholdDb;
            if (over >= kKneeHalfWidthDb)
                reduction = slope * over;
            else if (over > -kKneeHalfWidthDb)
                reduction = slope * ((over + kKneeHalfWidthDb) * (over + kKneeHalfWidthDb)) /
                            (4.0f * kKneeHalfWidthDb);
        }

        r.currentReduction = reduction + levelerCutDb;
        r.blockMaxReduction =
            r.currentReduction > r.blockMaxReduction ? r.currentReduction : r.blockMaxReduction;

        float gain = r.levelerGain;
        if (reduction > 0.0f)
            gain = r.levelerGain * fastpow2(kNegOctavesPerDb * reduction);
        return v * gain;
    }

    float fs = 48000.0f;
    float meanSquareRate = 0.0f;
    float smoothCoef = 0.0f; // the frame's per-sample smoothing, taken at the ticks
    float releaseAttack[2] = {0.0f, 0.0f};

    // Level statistics and leveler.
    float meanSquare = 0.0f;
    float avgDb = kRestingAverageDb;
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
