#pragma once

#include "ControlContext.h"
#include "DelayLine.h"
#include "FilterPrimitives.h"
#include "Oscillators.h"

#include <cmath>
#include <vector>

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the stage.
struct ModulationChannel
{
    // Attack envelopes; the aggression stage reads them too.
    float fastEnv = 0.0f;
    float slowEnv = 0.0f;
    float swellGain = 1.0f;
    int holdCounter = 0;
    // Glide delay offset in samples: the jumping target and its smoothed follower.
    float glideTarget = 0.0f;
    float glideSmoothed = 0.0f;
    std::vector<float> line;
    int mask = 0;
    float longestRead = 0.0f; // mask - 4, the longest delay a read may ask for
    int writeIndex = 0;
    OnePoleLowPass highPass;
};

// Swell, glide and modulation. Pick attacks duck the level (swell) and bend the delay
// (glide); a short line read at an oscillator-swept delay gives chorus, doubling or vibrato.
class SwellGlideModulation
{
public:
    // Seconds of audio the modulation line holds.
    static constexpr float kLineSeconds = 0.045f;

    // Fixed coefficients for the sample rate; sizes both channels' lines.
    void prepare(float fs, ChannelDSPState* channels);
    // Engine-wide and per-channel reset values.
    void reset(ChannelDSPState* channels);
    // Voicing-dependent coefficients; touches no filter state.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels);
    // Control-rate values, every 32 samples.
    void controlTick(const ControlContext& ctx);

    // The two oscillators' phases on one sample.
    struct Phases
    {
        float first;
        float second;
    };

    // Advances the two oscillators once per sample, before the channels run; returns the new
    // phases.
    Phases advancePhases()
    {
        phase1 = wrapPhase(phase1 + phaseStep1);
        phase2 = wrapPhase(phase2 + phaseStep2);
        return {phase1, phase2};
    }

    // gateThreshold is the channel's clean-up gate threshold; channelIndex 0 or 1 picks the
    // oscillator phase offset.
    float process(ModulationChannel& ch, float v, float gateThreshold, int channelIndex)
    {
        return process(ch, v, gateThreshold, channelIndex, {phase1, phase2});
    }

    // The same with the oscillators' phases of the sample given, for a frame that advances
    // them for several samples ahead.
    float process(ModulationChannel& ch, float v, float gateThreshold, int channelIndex, Phases at)
    {
        const float rectified = std::fabs(v);
        followEnvelope(ch.fastEnv, rectified, fastReleaseAttack);
        followEnvelope(ch.slowEnv, rectified, slowReleaseAttack);

        if (ch.holdCounter > 0)
        {
            --ch.holdCounter;
        }
        else if (ch.fastEnv > 2.0f * ch.slowEnv && ch.fastEnv > 1.5f * gateThreshold)
        {
            ch.holdCounter = holdLength;
            if (swellOn)
                ch.swellGain = swellDuck;
            if (glideJump > 0.5f)
            {
                const float jumped = ch.glideTarget + glideJump;
                ch.glideTarget = jumped < glideLimit ? jumped : glideLimit;
            }
        }

        if (swellOn || ch.swellGain < 0.9999f)
        {
            ch.swellGain += swellRecovery * (1.0f - ch.swellGain);
            v = v * ch.swellGain;
        }

        ch.glideTarget = ch.glideTarget * glideDecay;
        ch.glideSmoothed += glideSmoothing * (ch.glideTarget - ch.glideSmoothed);

        // Written every sample, so a voicing that turns modulation on finds a filled line.
        ch.line[static_cast<size_t>(ch.writeIndex)] = v;
        ch.writeIndex = (ch.writeIndex + 1) & ch.mask;

        if (!modulationOn)
            return v;

        const float channel = static_cast<float>(channelIndex);
        const float u1 = wrapPhase(at.first + stereoPhase * channel);
        float m;
        if (secondOscillatorOn)
        {
            const float u2 = wrapPhase(at.second + stereoPhase2 * channel);
            m = -0.7f * parabolicSine(u1) - 0.3f * parabolicSine(u2);
        }
        else
        {
            m = -parabolicSine(u1);
        }

        float delay = (baseDelayMs + depthMs * m) * 0.001f * fs + ch.glideSmoothed;
        const float longest = ch.longestRead;
        delay = delay < 1.0f ? 1.0f : (delay > longest ? longest : delay);

        float w = readCubic(ch.line.data(), ch.mask, ch.writeIndex, delay);
        if (highPassOn)
            w = w - ch.highPass.process(w);
        return v * dry + w * wet;
    }

private:
    float fs = 48000.0f;

    // Fixed for the sample rate.
    float fastReleaseAttack[2] = {0.0f, 0.0f};
    float slowReleaseAttack[2] = {0.0f, 0.0f};
    int holdLength = 0;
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
    bool secondOscillatorOn = false;
    float wet = 0.0f;
    float dry = 1.0f;
    bool modulationOn = false;
    bool highPassOn = false;
};

} // namespace cdv
