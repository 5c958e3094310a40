/*
 * Sets the per-slice controls that the header's processing reads. prepare stores the rate and
 * fixes a 3 kHz low-pass, and setVoicing tunes the presence filter from that rate. controlTick
 * scales drive, mix and pushes by the macro and keeps the envelope pointer.
 */
#include "Aggression.h"

#include "Voicings.h"

namespace cdv
{

void Aggression::prepare(float sampleRate)
{
    fs = sampleRate;
    state.lowPass.setCoefficient(onePoleUnclamped(3000.0f, fs));
}

void Aggression::reset()
{
    state.presence.clear();
    state.lowPass.clear();
}

void Aggression::setVoicing(const VoicingRow& voicing)
{
    state.presence.setCoefficients(prewarp(voicing[VoicingColumn::biteFreq], fs), 0.8333333f);
}

void Aggression::controlTick(const ControlContext& ctx, const AttackEnvelopes& attack)
{
    envelopes = &attack;
    const VoicingRow& c = *ctx.voicing;
    const float a = ctx.aggression;
    amount = a;
    drive = (2.0f * a + 1.0f) * c[VoicingColumn::biteDrive];
    biteMix = 0.9f * a;
    bitePush = 0.35f * a * c[VoicingColumn::transientPush];
    softPush = 0.8f * a * c[VoicingColumn::transientPush];
    softTop = 0.5f * a;
}

} // namespace cdv
