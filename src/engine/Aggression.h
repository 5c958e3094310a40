#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the stage.
struct AggressionChannel
{
};

// Aggression: saturated presence and transient push (bite) or transient softening (soft).
class Aggression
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

    float process(AggressionChannel& ch, float x, float fastEnv, float slowEnv)
    {
        (void)ch;
        (void)fastEnv;
        (void)slowEnv;
        return x;
    }
};

} // namespace cdv
