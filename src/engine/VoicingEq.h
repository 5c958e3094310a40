#pragma once

#include <type_traits>

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

// Voicing EQ: high-pass, low shelf, three bells and a high shelf from the voicing row.
class VoicingEq
{
public:
    static constexpr int kBells = 3;

    // The filters of both channels. The state-variable filters of a channel sit side by side in
    // one vector, in signal order: lane 0 the high-pass, lanes 1 to 3 the bells. The shelves
    // keep the channels side by side (lane c is channel c).
    struct State
    {
        StereoSvf filters[2]; // [channel]
        StereoOnePole lowShelf;
        StereoOnePole highShelf;
    };

    // The lane of the high-pass in a channel's filters; bell i is in lane i + 1.
    static constexpr StereoMask kHighPassLane = {-1, 0, 0, 0};

    // Every coefficient comes from the voicing: only the rate is kept.
    void prepare(float fs) { sampleRate = fs; }
    // Engine-wide and per-channel reset values.
    void reset();
    // Voicing-dependent coefficients; touches no filter state.
    void setVoicing(const VoicingRow& voicing);
    // Nothing of the EQ moves between voicings.
    void controlTick(const ControlContext&) {}

    float lowShelfGain() const { return lowShelfLinear; }
    float highShelfGain() const { return highShelfLinear; }
    float bellGain(int i) const { return bellLinear[i]; }

    // Read-only view for tests and tools.
    const State& getState() const { return state; }

    // The slice, in place when out is in. Stereo runs the two channels side by side through
    // one filter after another. Mono runs the one channel's high-pass and bells as a pipeline
    // across the lanes: at step t lane i works on sample t - i, with the low shelf between lanes
    // 0 and 1 and the high shelf after lane 3. Either way every filter meets every sample in
    // order with the arithmetic of the plain cascade.
    void processSlice(const StageSlice& s)
    {
        if (s.numChannels > 1)
            runStereo(s.in, s.out, s.length);
        else
            runChannel(s.in, s.out, s.length, 0);
    }

private:
    // Both channels side by side: the filters' states moved from the channels' vectors into one
    // vector per filter for the slice, and back.
    void runStereo(const StereoSample* in, StereoSample* out, int n)
    {
        StereoSvf f[kBells + 1];
        for (int i = 0; i <= kBells; ++i)
        {
            f[i] = byFilter[i];
            f[i].ic1 = stereo(state.filters[0].ic1[i], state.filters[1].ic1[i]);
            f[i].ic2 = stereo(state.filters[0].ic2[i], state.filters[1].ic2[i]);
        }
        StereoOnePole lowShelf = state.lowShelf;
        StereoOnePole highShelf = state.highShelf;
        for (int j = 0; j < n; ++j)
        {
            StereoSample x = f[0].step(in[j]).high;
            x = lowShelf.lowShelf(x, lowShelfLinear);
            for (int i = 0; i < kBells; ++i)
                x = f[i + 1].bell(x, bellLinear[i]);
            out[j] = highShelf.highShelf(x, highShelfLinear);
        }
        for (int i = 0; i <= kBells; ++i)
            for (int c = 0; c < 2; ++c)
            {
                state.filters[c].ic1[i] = f[i].ic1[c];
                state.filters[c].ic2[i] = f[i].ic2[c];
            }
        state.lowShelf = lowShelf;
        state.highShelf = highShelf;
    }

    // One channel, its high-pass and bells as a pipeline across the lanes. The pipeline fills
    // and empties within the slice; while it does, a filter without a sample keeps its state.
    void runChannel(const StereoSample* in, StereoSample* out, int n, int c)
    {
        constexpr int last = 3;
        StereoSvf f = state.filters[c];
        const StereoSample mix = bandMix;
        float lowShelf = state.lowShelf.s[c];
        float highShelf = state.highShelf.s[c];
        const float lowCoef = state.lowShelf.c[c];
        const float highCoef = state.highShelf.c[c];
        const float lowGain = lowShelfLinear;
        const float highGain = highShelfLinear;
        StereoSample lanes = splat(0.0f);
        // One step; kFull: every lane holds a sample (last <= t < n), so nothing is masked.
        const auto step = [&](int t, auto fullTag)
        {
            constexpr bool kFull = decltype(fullTag)::value;
            StereoSample x = shiftLanesUp(lanes, kFull || t < n ? in[t][c] : 0.0f);
            // The low shelf takes what the high-pass left of sample t - 1.
            if (kFull || (t >= 1 && t <= n))
            {
                const float h = lanes[0];
                onePoleStep(lowShelf, lowCoef, h);
                x[1] = h + (lowGain - 1.0f) * lowShelf;
            }
            const SvfOutputsOf<StereoSample> o = stepPipelined<kFull>(f, x, t, n);
            // High-pass: x - k band - low; bell: x + (gain - 1) k band.
            const StereoSample y = x + mix * o.band;
            lanes = pick(kHighPassLane, y - o.low, y);
            if (kFull || t >= last)
            {
                const float b = lanes[last];
                onePoleStep(highShelf, highCoef, b);
                out[t - last][c] = b + (highGain - 1.0f) * (b - highShelf);
            }
        };
        // Filling, every lane busy, emptying.
        using Full = std::integral_constant<bool, true>;
        using Partial = std::integral_constant<bool, false>;
        int t = 0;
        for (; t < last; ++t)
            step(t, Partial{});
        for (; t < n; ++t)
            step(t, Full{});
        for (; t < n + last; ++t)
            step(t, Partial{});
        state.filters[c] = f;
        state.lowShelf.s[c] = lowShelf;
        state.highShelf.s[c] = highShelf;
    }

    State state;
    float sampleRate = 48000.0f;
    float lowShelfLinear = 1.0f;
    float highShelfLinear = 1.0f;
    float bellLinear[kBells] = {1.0f, 1.0f, 1.0f};
    // What each lane adds of its band: -k for the high-pass, (gain - 1) k for a bell.
    StereoSample bandMix = splat(0.0f);
    // The coefficients once more, one filter per vector (the high-pass, then the bells), both
    // channels alike, for the stereo run.
    StereoSvf byFilter[kBells + 1];
};

} // namespace cdv
