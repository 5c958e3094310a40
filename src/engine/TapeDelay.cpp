#include "TapeDelay.h"

#include "ChannelDSPState.h"
#include "Oscillators.h"
#include "Voicings.h"

#include <algorithm>

namespace cdv
{

void TapeDelay::prepare(float fs, ChannelDSPState& state)
{
    for (int c = 0; c < 2; ++c)
    {
        TapeDelayChannel& ch = state.delay[c];
        ch.delayMask = sizeLine(ch.delayBuf, fs, kLineSeconds);
        ch.longestRead = static_cast<float>(ch.delayMask - 4);
        ch.delayWrite = 0;
    }
    delayTimeSmoothCoef = rampCoef(kGlideSeconds, fs);
    wowIncrement[0] = kWowRateHz / fs;
    wowIncrement[1] = kFlutterRateHz / fs;
}

void TapeDelay::clear(TapeDelayChannel& ch)
{
    std::fill(ch.delayBuf.begin(), ch.delayBuf.end(), 0.0f);
    ch.delayWrite = 0;
    ch.delayLpState = 0.0f;
    ch.delayHpState = 0.0f;
    ch.delayTime = 0.0f;
    ch.delayOut = 0.0f;
}

void TapeDelay::reset(ChannelDSPState& state)
{
    clear(state.delay[0]);
    clear(state.delay[1]);
    wowPhase[0] = 0.0f;
    wowPhase[1] = 0.0f;
}

void TapeDelay::updateCoefficients(const float* voicing, float fs, ChannelDSPState& state)
{
    const float lp = onePole(voicing[delayHighCutHz], fs);
    const float hp = onePole(voicing[delayLowCutHz], fs);
    for (int c = 0; c < 2; ++c)
    {
        state.delay[c].delayLpCoef = lp;
        state.delay[c].delayHpCoef = hp;
    }
}

void TapeDelay::controlTick(const ControlContext& ctx)
{
    const float* v = ctx.voicing;
    const double bpm = ctx.params != nullptr ? ctx.params->bpm : 120.0;
    // Written so that a NaN tempo also falls back.
    const float beatSeconds =
        (bpm > 20.0 && bpm < 400.0) ? static_cast<float>(60.0 / bpm) : kFallbackBeatSeconds;
    for (int i = 0; i < 2; ++i)
    {
        const float seconds =
            std::clamp(v[delayBeatsL + i] * beatSeconds, kMinEchoSeconds, kMaxEchoSeconds);
        delayTarget[i] = seconds * ctx.fs;
    }
    const float feedback = v[delayFeedback];
    echoFeedback = feedback < 0.0f ? 0.0f : std::min(feedback, kMaxFeedback);
    pingPongMix = ctx.numChannels >= 2 ? v[pingPong] : 0.0f;
    tapeDrive = v[tapeSaturation];
    wowDepth = v[wowMs] * 0.001f * ctx.fs;
}

void TapeDelay::process(ChannelDSPState& state, const float* dry, float* out, int numChannels)
{
    wowPhase[0] = advancePhase(wowPhase[0], wowIncrement[0]);
    wowPhase[1] = advancePhase(wowPhase[1], wowIncrement[1]);
    const float shift =
        wowDepth * (-0.8f * parabolicSine(wowPhase[0]) - 0.2f * parabolicSine(wowPhase[1]));

    TapeDelayChannel& left = state.delay[0];
    const float out0 = readLine(left, delayTarget[0], shift);
    if (numChannels < 2)
    {
        writeLine(left, dry[0] + echoFeedback * feedbackSignal(left, out0));
        out[0] = out0;
        return;
    }

    // Both lines are read before either is written, so the cross-feed uses this sample's echoes.
    TapeDelayChannel& right = state.delay[1];
    const float out1 = readLine(right, delayTarget[1], -shift);
    const float sourceL = (1.0f - pingPongMix) * out0 + pingPongMix * out1;
    const float sourceR = (1.0f - pingPongMix) * out1 + pingPongMix * out0;
    const float feedbackL = feedbackSignal(left, sourceL);
    const float feedbackR = feedbackSignal(right, sourceR);
    writeLine(left, dry[0] + echoFeedback * feedbackL);
    writeLine(right, dry[1] * (1.0f - kRightInputCut * pingPongMix) + echoFeedback * feedbackR);
    out[0] = out0;
    out[1] = out1;
}

} // namespace cdv
