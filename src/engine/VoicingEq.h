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
    // Both channels as a pipeline of two vectors, each holding two filters of the cascade for
    // the left and right channel (lanes 0 and 1, then 2 and 3): the first the high-pass on sample
    // t and the first bell on t - 1, the second the second bell on t - 2 and the third on t - 3.
    // The low shelf sits between the high-pass and the first bell, the high shelf after the
    // third bell. The filters' states move from the channels' vectors into the pairs for the
    // slice, and back.
    [[gnu::noinline]] void runStereo(const StereoSample* in, StereoSample* out, int n)
    {
        constexpr int last = 3;
        constexpr StereoMask kFirstLags = {0, 0, 1, 1};
        constexpr StereoMask kSecondLags = {2, 2, 3, 3};
        constexpr StereoMask kPairHighPass = {-1, -1, 0, 0};
        const StereoSvf* const ch = state.filters;
        StereoSvf first = pairs[0];
        StereoSvf second = pairs[1];
        first.ic1 = StereoSample{ch[0].ic1[0], ch[1].ic1[0], ch[0].ic1[1], ch[1].ic1[1]};
        first.ic2 = StereoSample{ch[0].ic2[0], ch[1].ic2[0], ch[0].ic2[1], ch[1].ic2[1]};
        second.ic1 = StereoSample{ch[0].ic1[2], ch[1].ic1[2], ch[0].ic1[3], ch[1].ic1[3]};
        second.ic2 = StereoSample{ch[0].ic2[2], ch[1].ic2[2], ch[0].ic2[3], ch[1].ic2[3]};
        const StereoSample firstMix = pairMix[0];
        const StereoSample secondMix = pairMix[1];
        // The shelves' states in lanes 0 and 1; the other lanes are scratch.
        StereoSample lowShelf = state.lowShelf.s;
        StereoSample highShelf = state.highShelf.s;
        const StereoSample lowCoef = state.lowShelf.c;
        const StereoSample highCoef = state.highShelf.c;
        const float lowGain = lowShelfLinear;
        const float highGain = highShelfLinear;
        StereoSample firstOut = splat(0.0f);
        StereoSample secondOut = splat(0.0f);
        // One step; kFull: every lane holds a sample (last <= t < n), so nothing is masked.
        const auto step = [&](int t, auto fullTag)
        {
            constexpr bool kFull = decltype(fullTag)::value;
            // The low shelf takes what the high-pass left of sample t - 1.
            StereoSample shelved = firstOut;
            if (kFull || (t >= 1 && t <= n))
            {
                const StereoSample h = firstOut;
                onePoleStep(lowShelf, lowCoef, h);
                shelved = h + (lowGain - 1.0f) * lowShelf;
            }
            const StereoSample x =
                interleave<0, 1, 4, 5>(kFull || t < n ? in[t] : splat(0.0f), shelved);
            const StereoSample y = interleave<2, 3, 4, 5>(firstOut, secondOut);
            const SvfOutputsOf<StereoSample> o = stepPipelined<kFull>(first, x, t, n, kFirstLags);
            const SvfOutputsOf<StereoSample> p = stepPipelined<kFull>(second, y, t, n, kSecondLags);
            // High-pass: x - k band - low; bell: x + (gain - 1) k band.
            const StereoSample a = x + firstMix * o.band;
            firstOut = pick(kPairHighPass, a - o.low, a);
            secondOut = y + secondMix * p.band;
            if (kFull || t >= last)
            {
                const StereoSample b = upperHalf(secondOut);
                onePoleStep(highShelf, highCoef, b);
                out[t - last] =
                    interleave<0, 1, 4, 5>(b + (highGain - 1.0f) * (b - highShelf), splat(0.0f));
            }
        };
        // Filling, every lane busy, emptying.
        using Full = std::integral_constant<bool, true>;
        using Partial = std::integral_constant<bool, false>;
        int t = 0;
        for (; t < last && t < n; ++t)
            step(t, Partial{});
        for (; t < n; ++t)
            step(t, Full{});
        for (; t < n + last; ++t)
            step(t, Partial{});
        for (int c = 0; c < 2; ++c)
        {
            state.filters[c].ic1[0] = first.ic1[c];
            state.filters[c].ic2[0] = first.ic2[c];
            state.filters[c].ic1[1] = first.ic1[c + 2];
            state.filters[c].ic2[1] = first.ic2[c + 2];
            state.filters[c].ic1[2] = second.ic1[c];
            state.filters[c].ic2[2] = second.ic2[c];
            state.filters[c].ic1[3] = second.ic1[c + 2];
            state.filters[c].ic2[3] = second.ic2[c + 2];
            state.lowShelf.s[c] = lowShelf[c];
            state.highShelf.s[c] = highShelf[c];
        }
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
        // What the low shelf made of the high-pass's last output, for lane 1 of the next step.
        float shelved = 0.0f;
        // One step; kFull: every lane holds a sample (last <= t < n), so nothing is masked. The
        // shelves run after the filters: the low shelf on what the high-pass left of sample t
        // (lane 1 takes it at the next step), the high shelf on what the last bell left of
        // sample t - 3. When every lane is busy both run side by side in one vector (lane 0 the
        // low shelf, lane 1 the high), each with its own arithmetic: x + (gain - 1) s and
        // x + (gain - 1) (x - s).
        constexpr StereoMask kHighShelfLane = {0, -1, 0, 0};
        StereoSample shelves = {lowShelf, highShelf, 0.0f, 0.0f};
        const StereoSample coefs = {lowCoef, highCoef, 0.0f, 0.0f};
        const StereoSample gains = {lowGain - 1.0f, highGain - 1.0f, 0.0f, 0.0f};
        const auto step = [&](int t, auto fullTag)
        {
            constexpr bool kFull = decltype(fullTag)::value;
            StereoSample x = shiftLanesUp(lanes, kFull || t < n ? in[t][c] : 0.0f);
            // A lane without a sample of the slice keeps its state whatever it takes.
            x[1] = shelved;
            const SvfOutputsOf<StereoSample> o = stepPipelined<kFull>(f, x, t, n);
            // High-pass: x - k band - low; bell: x + (gain - 1) k band.
            const StereoSample y = x + mix * o.band;
            lanes = pick(kHighPassLane, y - o.low, y);
            if constexpr (kFull)
            {
                const StereoSample taken = interleave<0, 3, 4, 4>(lanes, splat(0.0f));
                onePoleStep(shelves, coefs, taken);
                const StereoSample r =
                    taken + gains * pick(kHighShelfLane, taken - shelves, shelves);
                shelved = r[0];
                out[t - last][c] = r[1];
            }
            else
            {
                if (t < n)
                {
                    // A lane is not an lvalue to every compiler: stepped through a copy.
                    const float h = lanes[0];
                    float state = shelves[0];
                    const float s = onePoleStep(state, coefs[0], h);
                    shelves[0] = state;
                    shelved = h + gains[0] * s;
                }
                if (t >= last)
                {
                    const float b = lanes[last];
                    float state = shelves[1];
                    const float s = onePoleStep(state, coefs[1], b);
                    shelves[1] = state;
                    out[t - last][c] = b + gains[1] * (b - s);
                }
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
        lowShelf = shelves[0];
        highShelf = shelves[1];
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
    // The coefficients once more for the stereo run, two filters per vector, each for both
    // channels: the high-pass and the first bell, then the second and the third bell; and what
    // each lane adds of its band.
    StereoSvf pairs[2];
    StereoSample pairMix[2] = {splat(0.0f), splat(0.0f)};
};

} // namespace cdv
