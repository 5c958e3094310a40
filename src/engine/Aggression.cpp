#include "Aggression.h"

#include "ChannelDSPState.h"
#include "Voicings.h"

namespace cdv
{

void Aggression::prepare(float fs, ChannelDSPState& state)
{
    state.aggression.lowPass.setCoefficient(onePoleUnclamped(3000.0f, fs));
}

void Aggression::reset(ChannelDSPState& state)
{
    state.aggression.presence.clear();
    state.aggression.lowPass.clear();
}

void Aggression::updateCoefficients(const float* voicing, float fs, ChannelDSPState& state)
{
    state.aggression.presence.setCoefficients(prewarp(voicing[biteFreq], fs), 0.8333333f);
}

void Aggression::controlTick(const ControlContext& ctx)
{
    const float* c = ctx.voicing;
    const float a = ctx.aggression;
    amount = a;
    drive = (2.0f * a + 1.0f) * c[biteDrive];
    biteMix = 0.9f * a;
    bitePush = 0.35f * a * c[transientPush];
    softPush = 0.8f * a * c[transientPush];
    softTop = 0.5f * a;
}

} // namespace cdv
