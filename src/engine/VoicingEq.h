#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the stage.
struct VoicingEqChannel
{
};

// Voicing EQ: high-pass, low shelf, three bells and a high shelf from the voicing row.
class VoicingEq
{
public:
    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs, ChannelDSPState* channels);
    // Engine-wide and per-channel reset values.
    void reset(ChannelDSPState* channels);
    // Voicing-dependent coefficients; touches no filter state.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels);
    // Control-rate values, every 32 samples.
    void controlTick(const ControlContext& ctx, ChannelDSPState* channels, int numChannels);

    float process(VoicingEqChannel& ch, float x)
    {
        (void)ch;
        return x;
    }
};

} // namespace cdv
