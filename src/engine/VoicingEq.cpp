#include "VoicingEq.h"

#include "ChannelDSPState.h"

namespace cdv
{

void VoicingEq::prepare(float fs, ChannelDSPState* channels)
{
    (void)fs;
    (void)channels;
}

void VoicingEq::reset(ChannelDSPState* channels)
{
    (void)channels;
}

void VoicingEq::updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels)
{
    (void)voicing;
    (void)fs;
    (void)channels;
}

void VoicingEq::controlTick(const ControlContext& ctx, ChannelDSPState* channels, int numChannels)
{
    (void)ctx;
    (void)channels;
    (void)numChannels;
}

} // namespace cdv
