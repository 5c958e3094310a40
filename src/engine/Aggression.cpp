#include "Aggression.h"

#include "ChannelDSPState.h"
#include "Voicings.h"

namespace cdv
{

void Aggression::prepare(float fs, ChannelDSPState* channels)
{
    const float c = onePoleUnclamped(3000.0f, fs);
    channels[0].aggression.lowPass.c = c;
    channels[1].aggression.lowPass.c = c;
}

void Aggression::reset(ChannelDSPState* channels)
{
    for (int c = 0; c < 2; ++c)
    {
        channels[c].aggression.presence.clear();
        channels[c].aggression.lowPass.clear();
    }
}

void Aggression::updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels)
{
    const float g = prewarp(voicing[biteFreq], fs);
    channels[0].aggression.presence.setCoefficients(g, 0.8333333f);
    channels[1].aggression.presence.setCoefficients(g, 0.8333333f);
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
