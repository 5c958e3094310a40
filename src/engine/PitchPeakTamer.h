#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

#include <algorithm>
#include <cmath>

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the stage.
struct PitchPeakChannel
{
    static constexpr int kBands = 4;

    Svf band[kBands];
    EnvelopeFollower bandEnv[kBands];
    EnvelopeFollower fullEnv;
};

// Pitch-peak tamer: four dynamic cuts at the voicing's resonances. A band is dipped only
// while it rings out above the rest of the spectrum.
class PitchPeakTamer
{
public:
    static constexpr int kBands = PitchPeakChannel::kBands;

    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs, ChannelDSPState* channels);
    // Engine-wide and per-channel reset values.
    void reset(ChannelDSPState* channels);
    // Voicing-dependent coefficients; touches no filter state.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels);
    // Control-rate values, every 32 samples.
    void controlTick(const ControlContext& ctx, ChannelDSPState* channels, int numChannels);

    float strength() const { return amount; }

    float process(PitchPeakChannel& ch, float d)
    {
        if (!(amount > 1e-4f))
            return d;
        const float reference = 0.45f * ch.fullEnv.process(std::fabs(d)) + 1e-6f;
        float x = d;
        for (int i = 0; i < kBands; ++i)
        {
            const float b = ch.band[i].normBand(ch.band[i].step(x));
            const float level = ch.bandEnv[i].process(std::fabs(b));
            const float cut = std::clamp(amount * (level / reference - 1.0f), 0.0f, 0.7f);
            x = x - cut * b;
        }
        return x;
    }

private:
    float amount = 0.0f;
};

} // namespace cdv
