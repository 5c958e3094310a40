/*
 * Derives the swell and glide stage's coefficients. prepare sets the rate-fixed envelope, hold and
 * glide constants and sizes the two delay lines, setVoicing sets the high-pass, and controlTick
 * sets the voicing-driven mix, swell, delay and oscillator values once per slice.
 */
#include "SwellGlideModulation.h"

#include "Voicings.h"

#include <algorithm>
#include <limits>

namespace cdv
{

void SwellGlideModulation::prepare(float sampleRate)
{
    fs = sampleRate;
    // NaN forces the next controlTick to recompute the recovery ramp for the new rate.
    swellRecoveryKey = std::numeric_limits<float>::quiet_NaN();
    fastReleaseAttack[0] = splat(timeCoef(0.015f, fs));
    fastReleaseAttack[1] = splat(timeCoef(0.0003f, fs));
    slowReleaseAttack[0] = splat(timeCoef(0.12f, fs));
    slowReleaseAttack[1] = splat(timeCoef(0.025f, fs));
    // 70 ms truncated to samples is 3360 at 48 kHz, the same in every lane.
    const int holdLength = static_cast<int>(0.07f * fs);
    holdLengths = StereoMask{holdLength, holdLength, holdLength, holdLength};
    glideSmoothing = rampCoef(0.06f, fs);
    glideDecay = timeCoef(1.2f, fs);
    glideLimit = 0.009f * fs;

    State& ch = state;
    // Both lines are sized with the same arguments; the first line's mask serves both, and reads
    // stay four samples short of it.
    ch.mask = sizeLine(ch.line[0], fs, kLineSeconds);
    sizeLine(ch.line[1], fs, kLineSeconds);
    ch.longestRead = static_cast<float>(ch.mask - 4);
    ch.writeIndex = 0;
}

void SwellGlideModulation::reset()
{
    phase1 = 0.0f;
    phase2 = 0.0f;
    State& ch = state;
    ch.fastEnv = splat(0.0f);
    ch.slowEnv = splat(0.0f);
    ch.swellGain = splat(1.0f);
    ch.holdCounter = StereoMask{0, 0, 0, 0};
    ch.glideTarget = splat(0.0f);
    ch.glideSmoothed = splat(0.0f);
    for (std::vector<float>& line : ch.line)
        std::fill(line.begin(), line.end(), 0.0f);
    ch.writeIndex = 0;
    ch.highPass.clear();
}

void SwellGlideModulation::setVoicing(const VoicingRow& voicing)
{
    // A setting between 20 and 30 Hz tunes the filter at its own cutoff yet leaves it off.
    const float cutoff = std::max(voicing[VoicingColumn::modHighPassHz], 20.0f);
    state.highPass.setCoefficient(onePole(cutoff, fs));
    // Low settings mean "no high-pass", though the coefficient is kept ready.
    highPassOn = voicing[VoicingColumn::modHighPassHz] > 30.0f;
}

void SwellGlideModulation::controlTick(const ControlContext& ctx, StereoSample gate)
{
    gateThreshold = gate;
    const VoicingRow& c = *ctx.voicing;
    // Recomputed only when the voicing's recovery time moves (a morph).
    const float recoveryMs = c[VoicingColumn::swellRecoveryMs];
    // The negated comparison is true against a NaN key, so the first tick after prepare always
    // recomputes.
    if (!(recoveryMs == swellRecoveryKey))
    {
        swellRecovery = rampCoef(std::max(recoveryMs, 5.0f) * 0.001f, fs);
        swellRecoveryKey = recoveryMs;
    }
    glideJump = c[VoicingColumn::glideMs] * 0.001f * fs;
    wet = c[VoicingColumn::modWet];
    dry = c[VoicingColumn::modDry];
    modulationOn = wet > 0.001f || dry < 0.999f;

    swellOn = c[VoicingColumn::swellAmount] > 0.001f;
    // swellDuck runs from 1 at zero amount down to 0.08 at full amount.
    swellDuck = 1.0f - 0.92f * c[VoicingColumn::swellAmount];
    baseDelayMs = c[VoicingColumn::modDelayMs];
    depthMs = c[VoicingColumn::modDepthMs];
    phaseStep1 = c[VoicingColumn::modRateHz] / fs;
    phaseStep2 = c[VoicingColumn::modRate2Hz] / fs;
    secondOscillatorOn = c[VoicingColumn::modRate2Hz] > 0.01f;
    stereoPhase = c[VoicingColumn::modStereoPhase];
    stereoPhase2 = 1.37f * c[VoicingColumn::modStereoPhase];
    // This needs stereoPhase in [0, 1/1.37), about 0.73: 0.7 gives a second offset of 0.959 and
    // passes, while 0.75 gives 1.0275 and fails.
    offsetsBelowOneCycle =
        stereoPhase >= 0.0f && stereoPhase < 1.0f && stereoPhase2 >= 0.0f && stereoPhase2 < 1.0f;
}

} // namespace cdv
