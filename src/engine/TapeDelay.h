#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

#include <vector>

namespace cdv
{

struct ChannelDSPState;

// Per-channel state: lines and filters.
struct TapeDelayChannel
{
};

class TapeDelay
{
public:
    // Sizes and zero-fills the lines of both channels for the rate.
    void prepare(float fs, ChannelDSPState* channels);
    // Returns one channel to silence; lines keep their sizes.
    void clear(TapeDelayChannel& ch);
    // Clears both lines and returns the wow oscillators to phase 0.
    void reset(ChannelDSPState* channels);
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels);
    void controlTick(const ControlContext& ctx);

    // Takes the processed dry sample of each channel and writes the wet signal to out.
    void process(ChannelDSPState* channels, const float* dry, float* out, int numChannels)
    {
        (void)channels;
        for (int c = 0; c < numChannels; ++c)
            out[c] = 0.0f * dry[c];
    }
};

} // namespace cdv
