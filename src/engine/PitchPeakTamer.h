#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

#include <algorithm>
#include <cmath>

namespace cdv
{

struct ChannelDSPState;

// State of the stage for both channels, side by side.
struct PitchPeakChannel
{
    static constexpr int kBands = 4;

    StereoSvf band[kBands];
    StereoEnvelope bandEnv[kBands];
    StereoEnvelope fullEnv;
};

// Pitch-peak tamer: four dynamic cuts at the voicing's resonances. A band is dipped only
// while it rings out above the rest of the spectrum.
class PitchPeakTamer
{
public:
    static constexpr int kBands = PitchPeakChannel::kBands;

    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs, ChannelDSPState& state);
    // Engine-wide and per-channel reset values.
    void reset(ChannelDSPState& state);
    // Voicing-dependent coefficients; touches no filter state.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState& state);
    // Control-rate values, every 32 samples.
    void controlTick(const ControlContext& ctx);

    float strength() const { return amount; }

    // Whether the stage does anything at the current control values.
    bool active() const { return amount > 1e-4f; }

    // n samples in place.
    void processSlice(PitchPeakChannel& ch, StereoSample* v, int n) const
    {
        if (!active())
            return;
        for (int i = 0; i < n; ++i)
            v[i] = step(ch, v[i]);
    }

    StereoSample process(PitchPeakChannel& ch, StereoSample d) const
    {
        if (!active())
            return d;
        return step(ch, d);
    }

private:
    StereoSample step(PitchPeakChannel& ch, StereoSample d) const
    {
        const StereoSample reference = 0.45f * ch.fullEnv.process(magnitude(d)) + 1e-6f;
        StereoSample x = d;
        for (int i = 0; i < kBands; ++i)
        {
            const StereoSample b = ch.band[i].normBand(ch.band[i].step(x));
            const StereoSample level = ch.bandEnv[i].process(magnitude(b));
            const StereoSample cut =
                clampTo(amount * (level / reference - 1.0f), splat(0.0f), splat(0.7f));
            x = x - cut * b;
        }
        return x;
    }

    float amount = 0.0f;
};

} // namespace cdv
