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
    // The slice in two passes. What runs from sample to sample (the level detector, the
    // leveler's smoothing and the compressor's envelope) goes first, in locals: as members they
    // would go through memory on every sample, since the slice's stores could alias them. The
    // gain computer then runs four samples to a vector with the arithmetic of one sample.
    template <bool kStereo> void run(const StageSlice& s)
    {
        const int n = s.length;
        if (n <= 0)
            return;
        alignas(16) float env[kSliceLength];
        alignas(16) float gains[kSliceLength];
        float ms = meanSquare;
        float lg = levelerGain;
        float e = envelope;
        for (int i = 0; i < n; ++i)
        {
            const StereoSample v = s.in[i];
            float peak = std::fabs(v[0]);
            if (kStereo)
            {
                const float a = std::fabs(v[1]);
                peak = a > peak ? a : peak;
            }
            ms += meanSquareRate * (peak * peak - ms);
            lg += smoothCoef * (levelerTarget - lg);
            followEnvelope(e, peak * lg, releaseAttack);
            env[i] = e;
            gains[i] = lg;
        }
        meanSquare = ms;
        levelerGain = lg;
        envelope = e;

        // Past n, copies of the last sample: they change neither the largest reduction nor
        // anything that is kept.
        const int padded = (n + 3) & ~3;
        for (int i = n; i < padded; ++i)
        {
            env[i] = env[n - 1];
            gains[i] = gains[n - 1];
        }
        float reduction = 0.0f;
        float largest = blockMaxReduction;
        if (ratio > 1.0001f)
        {
            StereoSample largestLanes = splat(largest);
            StereoSample last = splat(0.0f);
            for (int i = 0; i < padded; i += 4)
            {
                const StereoSample r = gainReduction(loadFour(env + i));
                const StereoSample current = r + levelerCutDb;
                largestLanes = pick(current > largestLanes, current, largestLanes);
                const StereoSample g = loadFour(gains + i);
                storeFour(gains + i, pick(r > 0.0f, g * fastpow2(kNegOctavesPerDb * r), g));
                last = r;
            }
            reduction = last[(n - 1) & 3];
            for (int k = 0; k < 4; ++k)
                largest = largestLanes[k] > largest ? largestLanes[k] : largest;
        }
        else
        {
            const float current = levelerCutDb;
            largest = current > largest ? current : largest;
        }
        currentReduction = reduction + levelerCutDb;
        blockMaxReduction = largest;

        const int whole = n & ~3;
        for (int i = 0; i < whole; i += 4)
        {
            const StereoSample g = loadFour(gains + i);
            s.out[i] = s.in[i] * interleave<0, 0, 0, 0>(g, g);
            s.out[i + 1] = s.in[i + 1] * interleave<1, 1, 1, 1>(g, g);
            s.out[i + 2] = s.in[i + 2] * interleave<2, 2, 2, 2>(g, g);
            s.out[i + 3] = s.in[i + 3] * interleave<3, 3, 3, 3>(g, g);
        }
        for (int i = whole; i < n; ++i)
            s.out[i] = s.in[i] * gains[i];
    }

    // The compressor's reduction in dB for four envelope values: the soft knee spans
    // +-kKneeHalfWidthDb round the threshold.
    StereoSample gainReduction(StereoSample envelopes) const
    {
        const StereoSample e = envelopes + 1e-9f;
        const StereoSample over =
            kDbPerOctave * fastlog2(pick(e > 1e-20f, e, splat(1e-20f))) - thresholdDb;
        const StereoSample knee = over + kKneeHalfWidthDb;
        const StereoSample inKnee = slope * (knee * knee) / (4.0f * kKneeHalfWidthDb);
        return pick(over >= kKneeHalfWidthDb, slope * over,
                    pick(over > -kKneeHalfWidthDb, inKnee, splat(0.0f)));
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
