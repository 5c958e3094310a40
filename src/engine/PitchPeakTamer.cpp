#include "PitchPeakTamer.h"

#include "ChannelDSPState.h"

namespace cdv
{

void PitchPeakTamer::prepare(float fs, ChannelDSPState* channels)
{
    (void)fs;
    (void)channels;
}

void PitchPeakTamer::reset(ChannelDSPState* channels)
{
    (void)channels;
}

void PitchPeakTamer::updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels)
{
    (void)voicing;
    (void)fs;
    (void)channels;
}

void PitchPeakTamer::controlTick(const ControlContext& ctx, ChannelDSPState* channels,
                                 int numChannels)
{
    (void)ctx;
    (void)channels;
    (void)numChannels;
}

} // namespace cdv
