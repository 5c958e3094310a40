#pragma once

#include "BandSplit.h"
#include "ControlContext.h"
#include "FilterPrimitives.h"
#include "NoiseFloorTracker.h"
#include "NotchCascade.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace cdv
{

// NS1 clean-up: DC blocker, hum notches, dynamic mud cut and the seven-band noise expander.
// Also yields each channel's gate threshold and activity for the later stages.
class NoiseCleanup
{
public:
    static constexpr int kNotches = 6;
    static constexpr int kBands = BandSplit::kBands;
    static constexpr int kBandVectors = BandSplit::kVectors;
    static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
    // The lane of State::levels where the mains bands' levels start.
    static constexpr int kMainsLane = 2;
    // The lane of State::floors[c][1] that tracks the broadband floor.
    static constexpr int kBroadbandLane = 3;
    static_assert(kBands == 4 + kBroadbandLane,
                  "the broadband floor takes the bands' padding lane");

    // What the clean-up remembers for both channels: lane c of every StereoSample is channel c. The
    // noise-floor trackers run at control ticks and are kept one per channel.
    struct State
    {
        // DC blocker memory.
        StereoSample dcX1 = splat(0.0f);
        StereoSample dcY1 = splat(0.0f);
        // Levels side by side: each channel's input in lanes 0 and 1, the first channel's mains
        // bands from kMainsLane on (50 Hz, then 60 Hz).
        StereoEnvelope levels;
        StereoSample gateThreshold = splat(0.001f);

        // Mains detectors on the first channel, side by side: 50 Hz in lane 0, 60 Hz in lane 1.
        StereoSvf mainsDetector;
        // Hum notches at the first six harmonics of the mains.
        NotchCascade notches;

        StereoSvf mud;
        // The mud band's level of each channel in lanes 0 and 1, the full signal's in 2 and 3.
        StereoEnvelope mudLevels;

        // The seven bands of each channel side by side in two vectors (see BandSplit): [channel]
        // [vector], band l in lane l % 4 of vector l / 4.
        BandSplit split[2];
        StereoEnvelope bandEnv[2][kBandVectors];
        // The noise floors of each channel's bands, side by side as the bands are; the padding
        // lane of the second vector (kBroadbandLane) tracks the input's broadband floor.
        NoiseFloorTracker floors[2][kBandVectors];
        StereoSample threshold[2][kBandVectors] = {};
        StereoSample targetGain[2][kBandVectors];
        StereoSample gain[2][kBandVectors];
        StereoSample hold[2][kBandVectors] = {};
        float activity[2] = {0.0f, 0.0f};

        // Energy in and out of the stage over the current block, for the clean-up meter.
        StereoSample preEnergy = splat(0.0f);
        StereoSample postEnergy = splat(0.0f);
    };

    // Fixed coefficients for the sample rate (both channels); mains back to 50 Hz.
    void prepare(float fs);
    // Engine-wide and per-channel reset values; the detected mains frequency survives.
    void reset();
    // Voicing-dependent coefficients; touches no filter state.
    void setVoicing(const VoicingRow& voicing);
    // Control-rate values, once per slice; ticks the first ctx.numChannels channels.
    void controlTick(const ControlContext& ctx);

    // Clears the block's clean-up energy sums.
    void beginBlock();
    // Energy removed in the block, in dB: the largest over the channels, 0..60.
    float cleanReductionDb(int numChannels) const
    {
        return reductionDb(state.preEnergy, state.postEnergy, numChannels);
    }
    // The meter's reading from the energy sums in and out of the stage.
    static float reductionDb(StereoSample preEnergy, StereoSample postEnergy, int numChannels);
    // Largest activity over the channels at the last control tick.
    float largestActivity() const { return maxActivity; }
    // Each channel's noise gate threshold, for the modulation's attack detector and the leveler.
    StereoSample gateThreshold() const { return state.gateThreshold; }

    // Read-only view for tests and tools.
    const State& getState() const { return state; }
    // Band l of channel c: its level, its expander gain and its threshold.
    float bandLevel(int c, int l) const { return state.bandEnv[c][l / 4].value[l % 4]; }
    float bandGain(int c, int l) const { return state.gain[c][l / 4][l % 4]; }
    float bandThreshold(int c, int l) const { return state.threshold[c][l / 4][l % 4]; }
    // Channel c's noise floor of band l, and of its whole input.
    float bandFloor(int c, int l) const { return state.floors[c][l / 4].floor[l % 4]; }
    float broadbandFloor(int c) const { return state.floors[c][1].floor[kBroadbandLane]; }

    int detectedMainsHz() const { return detectedMains; }
    // The first channel's level at 50 Hz (mainsHz 50) or 60 Hz (60).
    float mainsLevel(int mainsHz) const
    {
        return state.levels.value[kMainsLane + (mainsHz == 60 ? 1 : 0)];
    }
    int tunedMainsHz() const { return tunedMains; }
    float humConfidence() const { return confidence; }
    float notchDepth(int harmonic) const { return state.notches.depth(harmonic); }

    // The slice from in to out, which must be arrays apart. The stage runs in passes over the
    // slice, each a short loop whose iterations the processor can overlap; every sample meets
    // the same arithmetic in the same order as in one pass.
    void processSlice(const StageSlice& s) { run(s.in, s.out, s.length, s.numChannels); }

private:
    // in and out are the caller's own arrays, apart from each other and from the stage's
    // state, so the passes keep the state in registers.
    void run(const StereoSample* __restrict in, StereoSample* __restrict out, int n,
             int numChannels)
    {
        State& ch = state;
        blockDc(ch, in, out, n);
        if (engaged)
        {
            ch.notches.process(out, n, numChannels > 1 ? 2 : 1);
            for (int i = 0; i < n; ++i)
                out[i] = cutMud(ch, out[i]);
        }
        const int channels = numChannels > 1 ? 2 : 1;
        if (engaged)
            runBands<true>(ch, out, n, channels);
        else
        {
            runBands<false>(ch, out, n, channels);
            for (auto& gains : ch.gain)
                for (StereoSample& g : gains)
                    g = splat(1.0f);
        }
        for (int i = 0; i < n; ++i)
            ch.postEnergy += out[i] * out[i];
    }

    // DC blocker, input levels and the mains detectors; the block's input energy.
    void blockDc(State& ch, const StereoSample* in, StereoSample* out, int n) const
    {
        StereoSample x1 = ch.dcX1;
        StereoSample y1 = ch.dcY1;
        for (int i = 0; i < n; ++i)
        {
            const StereoSample x = in[i];
            const StereoSample y = x - x1 + dcPole * y1;
            x1 = x;
            y1 = y;
            out[i] = y;
            const StereoSample first = splat(y[0]);
            const StereoSample band = ch.mainsDetector.normBand(ch.mainsDetector.step(first));
            // One follower for the input levels and the mains bands' levels.
            ch.levels.process(magnitude(interleave<0, 1, 4, 5>(y, band)));
            ch.preEnergy += y * y;
        }
        ch.dcX1 = x1;
        ch.dcY1 = y1;
    }

    // The mud cut only digs in while the mud band stands out of the full signal.
    StereoSample cutMud(State& ch, StereoSample d) const
    {
        const StereoSample mudBand = ch.mud.normBand(ch.mud.step(d));
        // One follower for both levels; lanes 0 and 1 are the channels' band levels.
        const StereoSample bandLevel =
            ch.mudLevels.process(magnitude(interleave<0, 1, 4, 5>(mudBand, d)));
        const StereoSample fullLevel = upperHalf(bandLevel);
        const StereoSample excess =
            clampTo(bandLevel / (0.55f * fullLevel + 1e-6f) - 1.0f, splat(0.0f), splat(1.0f));
        const StereoSample cut = excess * mudDepth * 0.6f;
        return d - lesser(cut, splat(0.5f)) * mudBand;
    }

    // The split, each band's level and, when engaged, the expander, on every channel in use:
    // the seven bands of a channel as a pipeline across the lanes (see BandSplit). At step t
    // band i works on sample t - i: it takes what crossover i - 1 left of that sample, follows
    // its level, moves its gain and adds its share to the sum the band before it passed up.
    // Every band meets every sample in order with the arithmetic of the plain cascade and the
    // bands are added in order, so the output is that of one band after the other. Nothing
    // flows from the second vector of bands back to the first, so the first runs over the whole
    // slice before the second, each with its own registers.
    template <bool kExpand>
    void runBands(State& ch, StereoSample* __restrict out, int n, int channels) const
    {
        for (int c = 0; c < channels; ++c)
        {
            float x[kSliceLength];
            float zero[kSliceLength] = {};
            float rest[kSliceLength];
            float sum[kSliceLength];
            float result[kSliceLength];
            for (int i = 0; i < n; ++i)
                x[i] = out[i][c];
            runBandVector<kExpand, 0>(ch, c, x, zero, rest, sum, n);
            runBandVector<kExpand, 1>(ch, c, rest, sum, zero, result, n);
            if (kExpand)
                for (int i = 0; i < n; ++i)
                    out[i][c] = result[i];
        }
    }

    // Vector v of channel c's bands over the slice: x[s] is what reaches its first crossover for
    // sample s and carried[s] the sum of the bands below; restOut[s] gets what its top band left
    // and sumOut[s] the sum up to its top band. The pipeline fills and empties within the slice;
    // while it does, a band without a sample keeps its state.
    template <bool kExpand, int v>
    void runBandVector(State& ch, int c, const float* __restrict x, const float* __restrict carried,
                       float* __restrict restOut, float* __restrict sumOut, int n) const
    {
        // The top lane in use: lane 3 of the first vector, the remainder's lane of the second.
        constexpr int top = v == 0 ? 3 : kBands - 1 - 4;
        const StereoMask laneIndex = {0, 1, 2, 3};
        const StereoSample holdLength = splat(bandHoldSamples);
        const StereoSample release = bandRelease[v];
        const StereoSample threshold = ch.threshold[c][v];
        const StereoSample targetGain = ch.targetGain[c][v];
        StereoSvf crossover = ch.split[c].crossover[v];
        StereoEnvelope env = ch.bandEnv[c][v];
        StereoSample gain = ch.gain[c][v];
        StereoSample hold = ch.hold[c][v];
        StereoSample rest = splat(0.0f);
        StereoSample sum = splat(0.0f);
        // One step; kFull: every lane holds a sample (top <= t < n), so nothing is masked.
        const auto step = [&](int t, auto fullTag)
        {
            constexpr bool full = decltype(fullTag)::value;
            const bool inside = full || t < n;
            const StereoSample in = shiftLanesUp(rest, inside ? x[t] : 0.0f);
            const StereoSample ic1 = crossover.ic1;
            const StereoSample ic2 = crossover.ic2;
            const StereoSample level = env.value;
            const StereoSample band = BandSplit::band<v>(crossover, in);
            rest = in - band;
            env.process(magnitude(band));
            StereoMask holds = {-1, -1, -1, -1};
            if (!full)
            {
                const StereoMask sample = t - laneIndex;
                holds = (sample >= 0) & (sample < n);
                crossover.ic1 = pick(holds, crossover.ic1, ic1);
                crossover.ic2 = pick(holds, crossover.ic2, ic2);
            }
            if (kExpand)
            {
                // Each band's gain opens at once when its level reaches the threshold, then
                // holds before it lets go.
                const StereoMask open = env.value >= threshold;
                const StereoSample target = pick(open, splat(1.0f), targetGain);
                const StereoSample held = pick(open, holdLength, hold);
                const StereoSample g = gain;
                const StereoMask rising = target > g;
                const StereoMask holding = ~rising & (held > 0.0f);
                // Rising and holding never meet: one step toward the target at the opening or
                // the release rate, or none.
                const StereoSample rate = pick(rising, splat(bandOpening), release);
                StereoSample newGain = pick(holding, g, target + rate * (g - target));
                StereoSample newHold = pick(holding, held - 1.0f, held);
                if (!full)
                {
                    newGain = pick(holds, newGain, gain);
                    newHold = pick(holds, newHold, hold);
                }
                gain = newGain;
                hold = newHold;
                sum = shiftLanesUp(sum, inside ? carried[t] : 0.0f) + newGain * band;
            }
            if (!full)
                env.value = pick(holds, env.value, level);
            if (full || t >= top)
            {
                restOut[t - top] = rest[top];
                sumOut[t - top] = sum[top];
            }
        };
        // Filling, every lane busy, emptying.
        using Full = std::integral_constant<bool, true>;
        using Partial = std::integral_constant<bool, false>;
        int t = 0;
        for (; t < top; ++t)
            step(t, Partial{});
        for (; t < n; ++t)
            step(t, Full{});
        for (; t < n + top; ++t)
            step(t, Partial{});
        ch.split[c].crossover[v] = crossover;
        ch.bandEnv[c][v] = env;
        ch.gain[c][v] = gain;
        ch.hold[c][v] = hold;
    }

    // The steps of a control tick.
    // Powers and exponentials of the macro, voicing and rate, recomputed only when those move.
    void refreshCaches(const ControlContext& ctx);
    // Noise floors, gate thresholds, activity and each band's target gain, per channel;
    // returns the largest activity.
    float trackFloors(int numChannels, float n);
    // A band's expander gain below its threshold: the level over the threshold to the power,
    // never below the band's floor.
    float expanderGain(float ratio, float exponent, int band) const;
    // Picks 50 or 60 Hz mains and retunes the notches when the choice changes.
    void detectMains(float rate);
    // How sure the stage is that hum is present.
    void learnConfidence(float largestActivity);
    void setNotchDepths(float n, float largestActivity, float sensitivity);
    void tuneNotches(int mainsHz, float rate);

    State state;
    float fs = 48000.0f;
    // Shared by both channels.
    int32_t detectedMains = 50;
    int32_t tunedMains = 50;
    float confidence = 0.0f;
    float mudDepth = 0.0f;
    float bandFloorGain[kBands] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    StereoSample bandRelease[kBandVectors] = {}; // band l in lane l % 4 of vector l / 4
    float bandHoldSamples = 1440.0f;
    float bandOpening = 0.0f;
    float dcPole = 0.99869f;
    float maxActivity = 0.0f;

    // Control-rate values kept with the inputs they were computed from (NaN: not yet).
    float floorGainKey[3] = {kUnset, kUnset, kUnset};
    float releaseKey[2] = {kUnset, kUnset};
    float floorTickDt = kUnset;
    NoiseFloorTick floorTick;
    float thresholdKey[2] = {kUnset, kUnset};
    float thresholdFactor = 1.0f;
    float gateFactor = 1.0f;
    // ns1 above the bypass limit at the last tick.
    bool engaged = false;
};

} // namespace cdv
