#include "NoiseCleanup.h"

#include "ChannelDSPState.h"

#include <algorithm>
#include <cmath>

namespace cdv
{

void NoiseCleanup::prepare(float fs, ChannelDSPState* channels)
{
    (void)fs;
    (void)channels;
}

void NoiseCleanup::reset(ChannelDSPState* channels)
{
    (void)channels;
}

void NoiseCleanup::updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels)
{
    (void)voicing;
    (void)fs;
    (void)channels;
}

void NoiseCleanup::controlTick(const ControlContext& ctx, ChannelDSPState* channels,
                               int numChannels)
{
    (void)ctx;
    (void)channels;
    (void)numChannels;
}

void NoiseCleanup::beginBlock(ChannelDSPState* channels)
{
    for (int c = 0; c < 2; ++c)
    {
        channels[c].clean.preEnergy = 0.0f;
        channels[c].clean.postEnergy = 0.0f;
    }
}

float NoiseCleanup::cleanReductionDb(const ChannelDSPState* channels, int numChannels) const
{
    float largest = 0.0f;
    for (int c = 0; c < numChannels; ++c)
    {
        const CleanupChannel& ch = channels[c].clean;
        if (ch.preEnergy <= 1e-12f)
            continue;
        const float db = 10.0f * std::log10((ch.preEnergy + 1e-12f) / (ch.postEnergy + 1e-12f));
        largest = std::max(largest, db);
    }
    return std::clamp(largest, 0.0f, 60.0f);
}

} // namespace cdv
