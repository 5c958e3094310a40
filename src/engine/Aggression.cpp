#include "Aggression.h"

#include "ChannelDSPState.h"

namespace cdv
{

void Aggression::prepare(float fs, ChannelDSPState* channels)
{
    (void)fs;
    (void)channels;
}

void Aggression::reset(ChannelDSPState* channels)
{
    (void)channels;
}

void Aggression::updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels)
{
    (void)voicing;
    (void)fs;
    (void)channels;
}

void Aggression::controlTick(const ControlContext& ctx, ChannelDSPState* channels, int numChannels)
{
    (void)ctx;
    (void)channels;
    (void)numChannels;
}

} // namespace cdv
