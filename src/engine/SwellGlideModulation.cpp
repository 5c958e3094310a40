#include "SwellGlideModulation.h"

#include "ChannelDSPState.h"

namespace cdv
{

void SwellGlideModulation::prepare(float fs, ChannelDSPState* channels)
{
    (void)fs;
    (void)channels;
}

void SwellGlideModulation::reset(ChannelDSPState* channels)
{
    (void)channels;
}

void SwellGlideModulation::updateCoefficients(const float* voicing, float fs,
                                              ChannelDSPState* channels)
{
    (void)voicing;
    (void)fs;
    (void)channels;
}

void SwellGlideModulation::controlTick(const ControlContext& ctx, ChannelDSPState* channels,
                                       int numChannels)
{
    (void)ctx;
    (void)channels;
    (void)numChannels;
}

} // namespace cdv
