#pragma once

#include "AttackEnvelopes.h"
#include "ControlContext.h"
#include "DelayLine.h"
#include "FilterPrimitives.h"
#include "Oscillators.h"

#include <cmath>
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
    void processSlice(const StageSlice& s)
    {
        if (s.numChannels > 1)
            run<false>(s);
        else
            run<true>(s);
    }

    // Per-channel oscillator offset, two oscillators side by side on a pair of lanes each: the
    // right channel runs the oscillator's stereo phase ahead.
    static constexpr StereoSample kPairIndex = {0.0f, 1.0f, 0.0f, 1.0f};

private:
    // Advances the two oscillators once per sample, before the channels run; returns the new
    // phases.
    Phases advancePhases()
    {
        phase1 = wrapPhase(phase1 + phaseStep1);
        phase2 = wrapPhase(phase2 + phaseStep2);
        return {phase1, phase2};
    }

    // One sample; at carries the oscillators' phases of the sample.
    // Inlined into the slice loop: as a call per sample it costs about 1 % of the chain.
    template <bool kMono> void run(const StageSlice& s)
    {
        for (int i = 0; i < s.length; ++i)
        {
            s.out[i] = step<kMono>(s.in[i], advancePhases());
            envelopes.fast[i] = state.fastEnv;
            envelopes.slow[i] = state.slowEnv;
        }
    }

    template <bool kMono> [[gnu::always_inline]] StereoSample step(StereoSample v, Phases at)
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

        // Written every sample, so a voicing that turns modulation on finds a filled line.
        const size_t write = static_cast<size_t>(ch.writeIndex);
        ch.line[0][write] = v[0];
        if (!kMono)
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
        StereoSample w = kMono ? stereo(readCubic(lines[0], ch.mask, written[0], delay[0]), 0.0f)
                               : readCubic(lines, ch.mask, written, delay);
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

} // namespace cdv
