#include "StudioQuality.h"

#include "ChannelDSPState.h"

namespace cdv
{

void StudioQuality::prepare(float fs, ChannelDSPState* channels)
{
    (void)fs;
    (void)channels;
}

void StudioQuality::reset(ChannelDSPState* channels)
{
    (void)channels;
}

void StudioQuality::updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels)
{
    (void)voicing;
    (void)fs;
    (void)channels;
}

void StudioQuality::controlTick(const ControlContext& ctx, ChannelDSPState* channels,
                                int numChannels)
{
    (void)ctx;
    (void)channels;
    (void)numChannels;
}

} // namespace cdv
