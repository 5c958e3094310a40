#include "SwellGlideModulation.h"

#include "ChannelDSPState.h"
#include "Voicings.h"

#include <algorithm>

namespace cdv
{

void SwellGlideModulation::prepare(float sampleRate, ChannelDSPState* channels)
{
    fs = sampleRate;
    fastReleaseAttack[0] = timeCoef(0.015f, fs);
    fastReleaseAttack[1] = timeCoef(0.0003f, fs);
    slowReleaseAttack[0] = timeCoef(0.12f, fs);
    slowReleaseAttack[1] = timeCoef(0.025f, fs);
    holdLength = static_cast<int>(0.07f * fs);
    glideSmoothing = rampCoef(0.06f, fs);
    glideDecay = timeCoef(1.2f, fs);
    glideLimit = 0.009f * fs;

    for (int c = 0; c < 2; ++c)
    {
        ModulationChannel& ch = channels[c].mod;
        ch.mask = sizeLine(ch.line, fs, kLineSeconds);
        ch.longestRead = static_cast<float>(ch.mask - 4);
        ch.writeIndex = 0;
    }
}

void SwellGlideModulation::reset(ChannelDSPState* channels)
{
    phase1 = 0.0f;
    phase2 = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        ModulationChannel& ch = channels[c].mod;
        ch.fastEnv = 0.0f;
        ch.slowEnv = 0.0f;
        ch.swellGain = 1.0f;
        ch.holdCounter = 0;
        ch.glideTarget = 0.0f;
        ch.glideSmoothed = 0.0f;
        std::fill(ch.line.begin(), ch.line.end(), 0.0f);
        ch.writeIndex = 0;
        ch.highPass.clear();
    }
}

void SwellGlideModulation::updateCoefficients(const float* voicing, float sampleRate,
                                              ChannelDSPState* channels)
{
    const float cutoff = std::max(voicing[modHighPassHz], 20.0f);
    const float c = onePole(cutoff, sampleRate);
    channels[0].mod.highPass.c = c;
    channels[1].mod.highPass.c = c;
    // Low settings mean "no high-pass", though the coefficient is kept ready.
    highPassOn = voicing[modHighPassHz] > 30.0f;
}

void SwellGlideModulation::controlTick(const ControlContext& ctx)
{
    const float* c = ctx.voicing;
    swellRecovery = rampCoef(std::max(c[swellRecoveryMs], 5.0f) * 0.001f, fs);
    glideJump = c[glideMs] * 0.001f * fs;
    wet = c[modWet];
    dry = c[modDry];
    modulationOn = wet > 0.001f || dry < 0.999f;

    swellOn = c[swellAmount] > 0.001f;
    swellDuck = 1.0f - 0.92f * c[swellAmount];
    baseDelayMs = c[modDelayMs];
    depthMs = c[modDepthMs];
    phaseStep1 = c[modRateHz] / fs;
    phaseStep2 = c[modRate2Hz] / fs;
    secondOscillatorOn = c[modRate2Hz] > 0.01f;
    stereoPhase = c[modStereoPhase];
    stereoPhase2 = 1.37f * c[modStereoPhase];
}

} // namespace cdv
