#pragma once

#include "AttackEnvelopes.h"
#include "ControlContext.h"
#include "DelayLine.h"
#include "FilterPrimitives.h"
#include "Oscillators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace cdv
{

// Swell, glide and modulation. Pick attacks duck the level (swell) and bend the delay
// (glide); a short line read at an oscillator-swept delay gives chorus, doubling or vibrato.
class SwellGlideModulation
{
public:
    // What the stage remembers for both channels, side by side; one line per channel, both of the
    // same length and written at the same index.
    struct State
    {
        // Attack envelopes; the aggression stage reads them too.
        StereoSample fastEnv = splat(0.0f);
        StereoSample slowEnv = splat(0.0f);
        StereoSample swellGain = splat(1.0f);
        StereoMask holdCounter = {0, 0, 0, 0};
        // Glide delay offset in samples: the jumping target and its smoothed follower.
        StereoSample glideTarget = splat(0.0f);
        StereoSample glideSmoothed = splat(0.0f);
        std::vector<float> line[2];
        int mask = 0;
        float longestRead = 0.0f; // mask - 4, the longest delay a read may ask for
        int writeIndex = 0;
        StereoOnePole highPass;
    };

    // Seconds of audio the modulation line holds.
    static constexpr float kLineSeconds = 0.045f;

    // Fixed coefficients for the sample rate; sizes both channels' lines.
    void prepare(float fs);
    // Engine-wide and per-channel reset values.
    void reset();
    // Voicing-dependent coefficients; touches no filter state.
    void setVoicing(const VoicingRow& voicing);
    // Control-rate values, once per slice. gateThreshold holds each channel's clean-up gate
    // threshold: an attack must stand above it.
    void controlTick(const ControlContext& ctx, StereoSample gateThreshold);

    // The attack envelopes after the last sample.
    StereoSample fastEnvelope() const { return state.fastEnv; }
    StereoSample slowEnvelope() const { return state.slowEnv; }
    // The attack envelopes after each sample of the last slice, for the aggression stage.
    const AttackEnvelopes& attackEnvelopes() const { return envelopes; }

    // Read-only view for tests and tools.
    const State& getState() const { return state; }

    // The two oscillators' phases on one sample.
    struct Phases
    {
        float first;
        float second;
    };

    // The slice, in place when out is in; records the attack envelopes of every sample.
    // In mono only the first channel's line is written and read; the second keeps its state.
    [[gnu::always_inline]] void processSlice(const StageSlice& s)
    {
        if (s.numChannels > 1)
            run(s);
        else
            runMono(s);
    }

    // Per-channel oscillator offset, two oscillators side by side on a pair of lanes each: the
    // right channel runs the oscillator's stereo phase ahead.
    static constexpr StereoSample kPairIndex = {0.0f, 1.0f, 0.0f, 1.0f};

private:
    // Advances the two oscillators over the slice's n samples, before the channels run: the
    // phases of sample i into first[i] and second[i]. The phases only grow: while neither
    // reaches a cycle within the slice the wrap has nothing to do and the plain sums are the
    // same bit for bit; when one does, the slice runs again with the wrap.
    void advancePhases(int n, float* first, float* second)
    {
        float p1 = phase1;
        float p2 = phase2;
        for (int i = 0; i < n; ++i)
        {
            p1 += phaseStep1;
            p2 += phaseStep2;
            first[i] = p1;
            second[i] = p2;
        }
        if (!(p1 < 1.0f && p2 < 1.0f && phase1 >= 0.0f && phase2 >= 0.0f && phaseStep1 >= 0.0f &&
              phaseStep2 >= 0.0f))
        {
            p1 = phase1;
            p2 = phase2;
            for (int i = 0; i < n; ++i)
            {
                p1 = wrapPhase(p1 + phaseStep1);
                p2 = wrapPhase(p2 + phaseStep2);
                first[i] = p1;
                second[i] = p2;
            }
        }
        phase1 = p1;
        phase2 = p2;
    }

    // One sample; at carries the oscillators' phases of the sample.
    // Inlined into the slice loop: as a call per sample it costs about 1 % of the chain.
    [[gnu::always_inline]] void run(const StageSlice& s)
    {
        if (swellAndGlideAtRest())
            run<true>(s);
        else
            run<false>(s);
    }

    template <bool kLean> [[gnu::always_inline]] void run(const StageSlice& s)
    {
        float first[kSliceLength];
        float second[kSliceLength];
        advancePhases(s.length, first, second);
        for (int i = 0; i < s.length; ++i)
        {
            s.out[i] = step<kLean>(s.in[i], Phases{first[i], second[i]});
            envelopes.fast[i] = state.fastEnv;
            envelopes.slow[i] = state.slowEnv;
        }
    }

    // Swell and glide switched off and settled: the swell gain recovered and the glide at
    // exactly zero in every lane, so a sample changes neither and only the envelopes and the
    // attack hold move (kLean in swellAndGlide).
    bool swellAndGlideAtRest() const
    {
        const State& ch = state;
        const StereoMask recovered = ch.swellGain >= 0.9999f;
        return !swellOn && !(glideJump > 0.5f) &&
               (recovered[0] & recovered[1] & recovered[2] & recovered[3]) != 0 &&
               sameBits(ch.glideTarget, splat(0.0f)) && sameBits(ch.glideSmoothed, splat(0.0f));
    }

    // Mono in passes: what goes into the line never depends on what comes out of it, so the
    // envelopes, swell and glide run first over the slice, then the oscillators and the delays
    // four samples to a vector, then the reads four samples to a vector once the whole slice is
    // written (when no read reaches the slice's own writes round the line), then the output.
    void runMono(const StageSlice& s);

    // The first pass of runMono: the envelopes, swell and glide of every sample; the swelled
    // samples go to out and dry, each one's glide to glide.
    template <bool kLean>
    [[gnu::always_inline]] void firstMonoPass(const StageSlice& s, float* dryOut, float* glide)
    {
        State& ch = state;
        for (int i = 0; i < s.length; ++i)
        {
            const StereoSample v = swellAndGlide<kLean>(s.in[i]);
            s.out[i] = v;
            dryOut[i] = v[0];
            glide[i] = ch.glideSmoothed[0];
            envelopes.fast[i] = ch.fastEnv;
            envelopes.slow[i] = ch.slowEnv;
        }
    }

    // The envelopes, the attacks, swell and glide of one sample; returns the swelled sample.
    // kLean: swell and glide at rest (swellAndGlideAtRest), so only the envelopes and the
    // attack hold run.
    template <bool kLean> [[gnu::always_inline]] StereoSample swellAndGlide(StereoSample v)
    {
        State& ch = state;
        const StereoSample rectified = magnitude(v);
        followEnvelope(ch.fastEnv, rectified, fastReleaseAttack);
        followEnvelope(ch.slowEnv, rectified, slowReleaseAttack);

        // A pick attack starts a hold during which no new attack is taken.
        const StereoMask holding = ch.holdCounter > 0;
        const StereoMask attack =
            ~holding & (ch.fastEnv > 2.0f * ch.slowEnv) & (ch.fastEnv > 1.5f * gateThreshold);
        ch.holdCounter =
            pick(holding, ch.holdCounter - 1, pick(attack, holdLengths, ch.holdCounter));
        if constexpr (kLean)
            return v;
        if (swellOn)
            ch.swellGain = pick(attack, splat(swellDuck), ch.swellGain);
        if (glideJump > 0.5f)
        {
            const StereoSample jumped = ch.glideTarget + glideJump;
            ch.glideTarget =
                pick(attack, pick(jumped < glideLimit, jumped, splat(glideLimit)), ch.glideTarget);
        }

        const StereoMask swelling =
            swellOn ? StereoMask{-1, -1, -1, -1} : StereoMask(ch.swellGain < 0.9999f);
        const StereoSample recovered = ch.swellGain + swellRecovery * (1.0f - ch.swellGain);
        ch.swellGain = pick(swelling, recovered, ch.swellGain);
        v = pick(swelling, v * ch.swellGain, v);

        ch.glideTarget = ch.glideTarget * glideDecay;
        ch.glideSmoothed += glideSmoothing * (ch.glideTarget - ch.glideSmoothed);
        return v;
    }

    // The modulating shape of the two oscillators, lane by lane, from their phases with the
    // channel offsets added.
    StereoSample modulator(StereoSample firstPhases, StereoSample secondPhases) const
    {
        const StereoSample sine = parabolicSine(channelPhase(firstPhases));
        if (!secondOscillatorOn)
            return -sine;
        return -0.7f * sine - 0.3f * parabolicSine(channelPhase(secondPhases));
    }

    // The delay in samples for the modulator m and the glide offset, inside the line.
    StereoSample delayFor(StereoSample m, StereoSample glide, float longest) const
    {
        const StereoSample delay = (baseDelayMs + depthMs * m) * 0.001f * fs + glide;
        return pick(delay < 1.0f, splat(1.0f), pick(delay > longest, splat(longest), delay));
    }

    template <bool kLean> [[gnu::always_inline]] StereoSample step(StereoSample v, Phases at)
    {
        State& ch = state;
        v = swellAndGlide<kLean>(v);

        // Written every sample, so a voicing that turns modulation on finds a filled line.
        const size_t write = static_cast<size_t>(ch.writeIndex);
        ch.line[0][write] = v[0];
        ch.line[1][write] = v[1];
        ch.writeIndex = (ch.writeIndex + 1) & ch.mask;

        if (!modulationOn)
            return v;

        // Both oscillators on both channels in one vector: lanes 0 and 1 the first oscillator's
        // channels, lanes 2 and 3 the second's.
        const StereoSample phases = {at.first, at.first, at.second, at.second};
        const StereoSample offsets = {stereoPhase, stereoPhase, stereoPhase2, stereoPhase2};
        const StereoSample sine = parabolicSine(channelPhase(phases + offsets * kPairIndex));
        const StereoSample m = secondOscillatorOn ? -0.7f * sine - 0.3f * upperHalf(sine) : -sine;

        StereoSample delay = (baseDelayMs + depthMs * m) * 0.001f * fs + ch.glideSmoothed;
        const float longest = ch.longestRead;
        delay = pick(delay < 1.0f, splat(1.0f), pick(delay > longest, splat(longest), delay));

        const float* lines[2] = {ch.line[0].data(), ch.line[1].data()};
        const int written[2] = {ch.writeIndex, ch.writeIndex};
        StereoSample w = readCubic(lines, ch.mask, written, delay);
        if (highPassOn)
            w = w - ch.highPass.process(w);
        return v * dry + w * wet;
    }

    // A phase plus its channel offset, back in 0..1. The offsets are fixed between ticks: when
    // both are below one cycle the sum stays below two and one conditional step wraps it,
    // exactly as the general form would.
    StereoSample channelPhase(StereoSample x) const
    {
        if (offsetsBelowOneCycle)
            return pick(x >= 1.0f, x - 1.0f, x);
        return wrapPhase(x);
    }

    State state;
    AttackEnvelopes envelopes;
    float fs = 48000.0f;
    StereoSample gateThreshold = splat(0.001f);

    // Fixed for the sample rate.
    StereoSample fastReleaseAttack[2] = {};
    StereoSample slowReleaseAttack[2] = {};
    StereoMask holdLengths = {0, 0, 0, 0};
    float glideSmoothing = 0.0f;
    float glideDecay = 0.0f;
    float glideLimit = 0.0f;

    // Oscillators, in cycles.
    float phase1 = 0.0f;
    float phase2 = 0.0f;
    float phaseStep1 = 0.0f;
    float phaseStep2 = 0.0f;

    // From the voicing, cached at control ticks.
    bool swellOn = false;
    float swellDuck = 1.0f;
    float swellRecovery = 0.0f;
    // The recovery time swellRecovery was computed from (NaN: not yet).
    float swellRecoveryKey = std::numeric_limits<float>::quiet_NaN();
    float glideJump = 0.0f;
    float baseDelayMs = 0.0f;
    float depthMs = 0.0f;
    float stereoPhase = 0.0f;
    float stereoPhase2 = 0.0f;
    bool offsetsBelowOneCycle = true;
    bool secondOscillatorOn = false;
    float wet = 0.0f;
    float dry = 1.0f;
    bool modulationOn = false;
    bool highPassOn = false;
};

[[gnu::always_inline]] inline void SwellGlideModulation::runMono(const StageSlice& s)
{
    State& ch = state;
    const int n = s.length;
    // Padded to whole vectors; the padding's delays are computed and never used.
    const int padded = (n + 3) & ~3;
    float dry1[kSliceLength];
    float first[kSliceLength];
    float second[kSliceLength];
    float glide[kSliceLength];
    for (int i = n; i < padded; ++i)
        first[i] = second[i] = glide[i] = 0.0f;
    if (swellAndGlideAtRest())
        firstMonoPass<true>(s, dry1, glide);
    else
        firstMonoPass<false>(s, dry1, glide);
    advancePhases(n, first, second);

    const int written = ch.writeIndex;
    const int mask = ch.mask;
    float* line = ch.line[0].data();
    ch.writeIndex = (written + n) & mask;
    // The slice's writes in one or two runs, split where the line wraps.
    const auto writeSlice = [&]
    {
        const int untilWrap = std::min(n, mask + 1 - written);
        std::memcpy(line + written, dry1, sizeof(float) * static_cast<size_t>(untilWrap));
        std::memcpy(line, dry1 + untilWrap, sizeof(float) * static_cast<size_t>(n - untilWrap));
    };
    if (!modulationOn)
    {
        // Written every sample, so a voicing that turns modulation on finds a filled line.
        writeSlice();
        return;
    }

    // The first channel's phase offset, as the stereo form adds it to the first channel's lanes.
    const StereoSample firstOffset = splat(stereoPhase * 0.0f);
    const StereoSample secondOffset = splat(stereoPhase2 * 0.0f);
    const float longest = ch.longestRead;
    float delay[kSliceLength];
    StereoSample longestWhole = splat(0.0f);
    for (int i = 0; i < padded; i += 4)
    {
        StereoSample p1, p2, g;
        std::memcpy(&p1, first + i, sizeof p1);
        std::memcpy(&p2, second + i, sizeof p2);
        std::memcpy(&g, glide + i, sizeof g);
        const StereoSample d = delayFor(modulator(p1 + firstOffset, p2 + secondOffset), g, longest);
        std::memcpy(delay + i, &d, sizeof d);
        longestWhole = pick(d > longestWhole, d, longestWhole);
    }
    const float farthest = std::max(std::max(longestWhole[0], longestWhole[1]),
                                    std::max(longestWhole[2], longestWhole[3]));

    float wet1[kSliceLength];
    // A read reaches back at most trunc(delay) + 3 samples from its own write; while that stays
    // clear of the slice's later writes wrapped round the line, the slice can be written first.
    if (static_cast<int>(farthest) + 3 + kSliceLength < mask)
    {
        writeSlice();
        for (int i = 0; i < padded; i += 4)
        {
            const StereoSample d = loadFour(delay + i);
            const StereoMask whole = __builtin_convertvector(d, StereoMask);
            // Each sample reads after its own write: its write index is one past it.
            const StereoMask base = (written + i + 1) + StereoMask{0, 1, 2, 3} - whole;
            storeFour(wet1 + i, readCubicFour(line, mask, base,
                                              d - __builtin_convertvector(whole, StereoSample)));
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            line[(written + i) & mask] = dry1[i];
            wet1[i] = readCubic(line, mask, (written + i + 1) & mask, delay[i]);
        }
    }

    for (int i = 0; i < n; ++i)
    {
        StereoSample w = stereo(wet1[i], 0.0f);
        if (highPassOn)
            w = w - ch.highPass.process(w);
        s.out[i] = s.out[i] * dry + w * wet;
    }
}

} // namespace cdv
