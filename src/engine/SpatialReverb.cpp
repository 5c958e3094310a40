#include "SpatialReverb.h"

#include "ChannelDSPState.h"

namespace cdv
{

void SpatialReverb::prepare(float fs, ChannelDSPState* channels)
{
    (void)fs;
    (void)channels;
}

void SpatialReverb::clear(ReverbChannel& ch)
{
    (void)ch;
}

void SpatialReverb::updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels)
{
    (void)voicing;
    (void)fs;
    (void)channels;
}

void SpatialReverb::controlTick(const ControlContext& ctx)
{
    (void)ctx;
}

} // namespace cdv
