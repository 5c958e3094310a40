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

namespace cdv
{

// NS1 clean-up: DC blocker, hum notches, dynamic mud cut and the seven-band noise expander.
// Also yields each channel's gate threshold and activity for the later stages.
class NoiseCleanup
{
public:
    static constexpr int kNotches = 6;
    static constexpr int kBands = BandSplit::kBands;
    static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

    // What the clean-up remembers for both channels: lane c of every StereoSample is channel c. The
    // noise-floor trackers run at control ticks and are kept one per channel.
    struct State
    {
        // DC blocker memory.
        StereoSample dcX1 = splat(0.0f);
        StereoSample dcY1 = splat(0.0f);
        StereoEnvelope inputEnv;
        NoiseFloorTracker broadband[2];
        StereoSample gateThreshold = splat(0.001f);

        // Mains detectors at 50 Hz [0] and 60 Hz [1], each with the envelope of its band. Only the
        // first channel's are read.
        StereoSvf mainsDetector[2];
        StereoEnvelope mainsEnv[2];
        // Hum notches at the first six harmonics of the mains.
        NotchCascade notches;

        StereoSvf mud;
        StereoEnvelope mudBandEnv;
        StereoEnvelope mudFullEnv;

        BandSplit split;
        StereoEnvelope bandEnv[kBands];
        NoiseFloorTracker bandTracker[2][kBands];
        StereoSample threshold[kBands] = {};
        StereoSample targetGain[kBands];
        StereoSample gain[kBands];
        StereoSample hold[kBands] = {};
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

    int detectedMainsHz() const { return detectedMains; }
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
        StereoSample bands[kSliceLength][kBands];
        StereoSample levels[kSliceLength][kBands];
        for (int i = 0; i < n; ++i)
            splitBands(ch, out[i], bands[i], levels[i]);
        if (engaged)
            for (int i = 0; i < n; ++i)
                out[i] = expandBands(ch, bands[i], levels[i]);
        else
            for (StereoSample& g : ch.gain)
                g = splat(1.0f);
        for (int i = 0; i < n; ++i)
            ch.postEnergy += out[i] * out[i];
    }

    // DC blocker, input envelope and the mains detectors; the block's input energy.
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
            ch.inputEnv.process(magnitude(y));
            for (int k = 0; k < 2; ++k)
            {
                const StereoSample band = ch.mainsDetector[k].normBand(ch.mainsDetector[k].step(y));
                ch.mainsEnv[k].process(magnitude(band));
            }
            ch.preEnergy += y * y;
        }
        ch.dcX1 = x1;
        ch.dcY1 = y1;
    }

    // The mud cut only digs in while the mud band stands out of the full signal.
    StereoSample cutMud(State& ch, StereoSample d) const
    {
        const StereoSample mudBand = ch.mud.normBand(ch.mud.step(d));
        const StereoSample bandLevel = ch.mudBandEnv.process(magnitude(mudBand));
        const StereoSample fullLevel = ch.mudFullEnv.process(magnitude(d));
        const StereoSample excess =
            clampTo(bandLevel / (0.55f * fullLevel + 1e-6f) - 1.0f, splat(0.0f), splat(1.0f));
        const StereoSample cut = excess * mudDepth * 0.6f;
        return d - lesser(cut, splat(0.5f)) * mudBand;
    }

    // Seven-band split and the level of each band.
    static void splitBands(State& ch, StereoSample d, StereoSample* bands, StereoSample* levels)
    {
        ch.split.split(d, bands);
        for (int l = 0; l < kBands; ++l)
            levels[l] = ch.bandEnv[l].process(magnitude(bands[l]));
    }

    // Each band's gain opens at once when its level reaches the threshold, then holds before
    // it lets go. Each lane takes its own path through the same arithmetic.
    StereoSample expandBands(State& ch, const StereoSample* bands, const StereoSample* levels) const
    {
        StereoSample sum = splat(0.0f);
        for (int l = 0; l < kBands; ++l)
        {
            const StereoMask open = levels[l] >= ch.threshold[l];
            const StereoSample target = pick(open, splat(1.0f), ch.targetGain[l]);
            StereoSample hold = pick(open, splat(bandHoldSamples), ch.hold[l]);
            const StereoSample g = ch.gain[l];
            const StereoMask rising = target > g;
            const StereoMask holding = ~rising & (hold > 0.0f);
            const StereoSample opened = target + bandOpening * (g - target);
            const StereoSample released = target + bandRelease[l] * (g - target);
            ch.gain[l] = pick(rising, opened, pick(holding, g, released));
            ch.hold[l] = pick(holding, hold - 1.0f, hold);
            sum += ch.gain[l] * bands[l];
        }
        return sum;
    }

    // The steps of a control tick.
    // Powers and exponentials of the macro, voicing and rate, recomputed only when those move.
    void refreshCaches(const ControlContext& ctx);
    // Noise floors, gate thresholds, activity and each band's target gain, per channel;
    // returns the largest activity.
    float trackFloors(int numChannels, float n);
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
    float bandRelease[kBands] = {};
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
