#pragma once

#include <type_traits>

#include "ControlContext.h"
#include "FilterPrimitives.h"
#include "SoftClip.h"

#include <cmath>
#include <limits>

namespace cdv
{

// Studio Quality: an exciter that adds only the harmonics of a soft clipper, a macro-scaled
// studio EQ and an automatic tilt toward the voicing's high-to-low balance.
class StudioQuality
{
public:
    // The clipper rests at this bias, so even harmonics come out too.
    static constexpr float kBias = 0.18f;

    // The filters and detectors of both channels, side by side.
    struct State
    {
        // Exciter.
        StereoSvf exciterIn;
        StereoSvf exciterOut;
        // The clipper's last input starts where silence puts it, at the bias: from 0 the first
        // sample would be a step, a click of harmonics out of silence.
        StereoSample previousClipInput = splat(kBias);
        StereoSample previousClipIntegral = cubicSoftClipIntegral(splat(kBias));
        StereoEnvelope harmonicsEnv;
        // Studio EQ.
        StereoOnePole air;
        StereoOnePole lowShelf;
        StereoSvf presence;
        StereoSvf body;
        // Spectral balance detectors for the auto tilt, on the first channel only: lane 0 the
        // low band (below 300 Hz), lane 1 the high band (above 3 kHz), side by side.
        StereoOnePole detectors;
        StereoEnvelope balanceEnv;
        // Auto tilt.
        StereoOnePole tiltSplit;
    };

    // The lane of the balance detectors that holds the high band.
    static constexpr StereoMask kHighLane = {0, -1, 0, 0};
    // The first channel's balance levels at the last sample: below 300 Hz and above 3 kHz.
    float lowLevel() const { return state.balanceEnv.value[0]; }
    float highLevel() const { return state.balanceEnv.value[1]; }

    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs);
    // Engine-wide and per-channel reset values.
    void reset();
    // Voicing-dependent coefficients; touches no filter state.
    void setVoicing(const VoicingRow& voicing);
    // Control-rate values, once per slice. The tilt reads the first channel's detectors;
    // levelerGainDb and averageLevelDb come from the leveler, largestActivity from the clean-up.
    void controlTick(const ControlContext& ctx, float levelerGainDb, float averageLevelDb,
                     float largestActivity);

    // Read-only view for tests and tools.
    const State& getState() const { return state; }

    void beginBlock() { blockMaxHarmonics = splat(0.0f); }
    // Largest harmonics level of the block over the channels in use.
    float blockMaxHarmonicsLevel(int numChannels) const
    {
        return numChannels > 1 ? greater(blockMaxHarmonics[0], blockMaxHarmonics[1])
                               : blockMaxHarmonics[0];
    }
    float tiltDb() const { return tilt; }
    float currentDrive() const { return drive; }

    // Whether the exciter, studio EQ and tilt run at the current control values; the balance
    // detectors run either way.
    bool active() const { return quality >= 0.001f; }

    // The slice, in place when out is in. Stereo runs the two channels side by side; mono, while
    // the stage is active, runs the channel's exciter filters and studio bells as a pipeline
    // across the lanes (runMono).
    void processSlice(const StageSlice& s)
    {
        if (s.numChannels < 2 && active())
        {
            runMono(s.in, s.out, s.length);
            return;
        }
        for (int i = 0; i < s.length; ++i)
            s.out[i] = step(s.in[i]);
    }

    // Low shelf, body cut, presence lift and air shelf, scaled by the macro.
    StereoSample studioEq(StereoSample u)
    {
        State& ch = state;
        u = ch.lowShelf.lowShelf(u, gainLow);
        u = ch.body.bell(u, gainBody);
        u = ch.presence.bell(u, gainPresence);
        return ch.air.highShelf(u, gainAir);
    }

private:
    StereoSample step(StereoSample x)
    {
        State& ch = state;
        const StereoSample first = splat(x[0]);
        const StereoSample split = ch.detectors.process(first);
        ch.balanceEnv.process(magnitude(pick(kHighLane, first - split, split)));

        if (!active())
            return x;

        const StereoSample o = ch.exciterIn.step(x).high * drive + kBias;
        const StereoSample p = ch.previousClipInput;
        // First-order anti-aliased clipper: the mean of the curve between the last two inputs.
        // The antiderivative at the last input is kept from the sample before.
        const StereoSample integral = cubicSoftClipIntegral(o);
        StereoSample y = (integral - ch.previousClipIntegral) / (o - p);
        // Where the two inputs (nearly) coincide the quotient is unusable: the curve at their
        // midpoint instead. Rare while playing, so it is computed only when a channel needs it.
        const StereoMask apart = magnitude(o - p) >= 1e-7f;
        if ((apart[0] & apart[1]) == 0)
            y = pick(apart, y, cubicSoftClip((o + p) / 2.0f));
        ch.previousClipInput = o;
        ch.previousClipIntegral = integral;

        // Minus the clipper's tangent at the bias point: what remains is the harmonics.
        y = y - (0.9676f * ((o + p) / 2.0f - kBias) + 0.178056f);

        const StereoSample h = ch.exciterOut.step(y).high / drive;
        const StereoSample env = ch.harmonicsEnv.process(magnitude(h));
        const StereoSample level = 40.0f * env;
        blockMaxHarmonics = pick(level > blockMaxHarmonics, level, blockMaxHarmonics);

        const StereoSample u = studioEq(x + harmonicMix * h);

        const StereoSample low = ch.tiltSplit.process(u);
        return low * tiltLow + (u - low) * tiltHigh;
    }

    // One channel: the exciter's input and output high-passes, the body and the presence bell,
    // four filters of one cascade, share a vector (lanes 0 to 3) and run as a pipeline across
    // the lanes: at step t lane i works on sample t - i. Between the lanes, on one float each,
    // the clipper (0 to 1), the harmonics' level and mix and the low shelf (1 to 2); after lane
    // 3 the air shelf and the tilt. Every unit meets every sample in order with the arithmetic
    // of step(), on the first lane of each filter's state, so mono and stereo slices can follow
    // each other.
    void runMono(const StereoSample* in, StereoSample* out, int n)
    {
        State& ch = state;
        for (int i = 0; i < n; ++i)
        {
            const StereoSample first = splat(in[i][0]);
            const StereoSample split = ch.detectors.process(first);
            ch.balanceEnv.process(magnitude(pick(kHighLane, first - split, split)));
        }

        constexpr int last = 3;
        StereoSvf* const units[4] = {&ch.exciterIn, &ch.exciterOut, &ch.body, &ch.presence};
        StereoSvf f = monoChain;
        for (int i = 0; i < 4; ++i)
        {
            f.ic1[i] = units[i]->ic1[0];
            f.ic2[i] = units[i]->ic2[0];
        }
        const StereoSample mix = monoBandMix;
        float previousInput = ch.previousClipInput[0];
        float previousIntegral = ch.previousClipIntegral[0];
        const float envelopeFactors[2] = {ch.harmonicsEnv.releaseAttack[0][0],
                                          ch.harmonicsEnv.releaseAttack[1][0]};
        float envelope = ch.harmonicsEnv.value[0];
        float largest = blockMaxHarmonics[0];
        float lowShelf = ch.lowShelf.s[0];
        float air = ch.air.s[0];
        float tiltState = ch.tiltSplit.s[0];
        const float lowShelfCoef = ch.lowShelf.c[0];
        const float airCoef = ch.air.c[0];
        const float tiltCoef = ch.tiltSplit.c[0];
        StereoSample lanes = splat(0.0f);
        // One step; kFull: every lane holds a sample (last <= t < n), so nothing is masked.
        const auto step = [&](int t, auto fullTag)
        {
            constexpr bool kFull = decltype(fullTag)::value;
            StereoSample x = shiftLanesUp(lanes, kFull || t < n ? in[t][0] : 0.0f);
            if (kFull || (t >= 1 && t <= n))
            {
                // The clipper on what the input high-pass left of sample t - 1.
                const float o = lanes[0] * drive + kBias;
                const float p = previousInput;
                const float integral = cubicSoftClipIntegral(o);
                float y = (integral - previousIntegral) / (o - p);
                if (!(magnitude(o - p) >= 1e-7f))
                    y = cubicSoftClip((o + p) / 2.0f);
                previousInput = o;
                previousIntegral = integral;
                x[1] = y - (0.9676f * ((o + p) / 2.0f - kBias) + 0.178056f);
            }
            if (kFull || (t >= 2 && t <= n + 1))
            {
                // The harmonics of sample t - 2, mixed in, and the low shelf.
                const float h = lanes[1] / drive;
                const float level = 40.0f * followEnvelope(envelope, magnitude(h), envelopeFactors);
                largest = level > largest ? level : largest;
                const float u = in[t - 2][0] + harmonicMix * h;
                onePoleStep(lowShelf, lowShelfCoef, u);
                x[2] = u + (gainLow - 1.0f) * lowShelf;
            }
            const SvfOutputsOf<StereoSample> o = stepPipelined<kFull>(f, x, t, n);
            // High-pass: x - k band - low; bell: x + (gain - 1) k band.
            const StereoSample y = x + mix * o.band;
            lanes = pick(kHighPassLanes, y - o.low, y);
            if (kFull || t >= last)
            {
                const float b = lanes[last];
                onePoleStep(air, airCoef, b);
                const float u = b + (gainAir - 1.0f) * (b - air);
                const float low = onePoleStep(tiltState, tiltCoef, u);
                out[t - last][0] = low * tiltLow + (u - low) * tiltHigh;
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
        for (int i = 0; i < 4; ++i)
        {
            units[i]->ic1[0] = f.ic1[i];
            units[i]->ic2[0] = f.ic2[i];
        }
        ch.previousClipInput[0] = previousInput;
        ch.previousClipIntegral[0] = previousIntegral;
        ch.harmonicsEnv.value[0] = envelope;
        blockMaxHarmonics[0] = largest;
        ch.lowShelf.s[0] = lowShelf;
        ch.air.s[0] = air;
        ch.tiltSplit.s[0] = tiltState;
    }

    // The mono chain's coefficients from the four filters' own, and its band mix from the
    // bells' gains.
    void refreshMonoChain()
    {
        const StereoSvf* const units[4] = {&state.exciterIn, &state.exciterOut, &state.body,
                                           &state.presence};
        for (int i = 0; i < 4; ++i)
        {
            monoChain.g[i] = units[i]->g[0];
            monoChain.k[i] = units[i]->k[0];
            monoChain.a1[i] = units[i]->a1[0];
            monoChain.a2[i] = units[i]->a2[0];
            monoChain.a3[i] = units[i]->a3[0];
        }
        monoBandMix =
            StereoSample{-monoChain.k[0], -monoChain.k[1], (gainBody - 1.0f) * monoChain.k[2],
                         (gainPresence - 1.0f) * monoChain.k[3]};
    }

    // The lanes of the mono chain that are high-passes (the others are bells).
    static constexpr StereoMask kHighPassLanes = {-1, -1, 0, 0};

    State state;
    // The mono chain's coefficients (lane i: exciter in, exciter out, body, presence) and what
    // each lane adds of its band: -k for a high-pass, (gain - 1) k for a bell.
    StereoSvf monoChain;
    StereoSample monoBandMix = splat(0.0f);
    float fs = 48000.0f;
    float quality = 0.0f;
    float drive = 1.0f;
    float harmonicMix = 0.0f;
    float gainAir = 1.0f;
    float gainPresence = 1.0f;
    float gainBody = 1.0f;
    float gainLow = 1.0f;
    float tilt = 0.0f; // dB
    float tiltLow = 1.0f;
    float tiltHigh = 1.0f;
    StereoSample blockMaxHarmonics = splat(0.0f);

    // Control-rate values kept with the inputs they were computed from (NaN: not yet).
    float gainKey = std::numeric_limits<float>::quiet_NaN();
    float tiltRateDt = std::numeric_limits<float>::quiet_NaN();
    float tiltRate = 0.0f;
};

} // namespace cdv
