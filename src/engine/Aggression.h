#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"
#include "SoftClip.h"

namespace cdv
{

struct ChannelDSPState;

// State of the stage for both channels, side by side.
struct AggressionChannel
{
    StereoSvf presence;
    StereoOnePole lowPass;
};

// Aggression, a bipolar macro. Bite (above neutral) adds saturated presence and pushes pick
// transients up; soft (below neutral) pulls transients down and dulls their top end.
// Close to neutral the signal passes untouched.
class Aggression
{
public:
    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs, ChannelDSPState& state);
    // Per-channel reset values.
    void reset(ChannelDSPState& state);
    // Voicing-dependent coefficients; touches no filter state.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState& state);
    // Control-rate values, every 32 samples.
    void controlTick(const ControlContext& ctx);

    // fastEnv and slowEnv are the attack envelopes from the modulation stage.
    StereoSample process(AggressionChannel& ch, StereoSample v, StereoSample fastEnv,
                         StereoSample slowEnv)
    {
        StereoSample r = (fastEnv - slowEnv) / (slowEnv + 1e-5f);
        r = pick(r < 0.0f, splat(0.0f), pick(r > 3.0f, splat(3.0f), r));
        const StereoSample r1 = pick(r < 1.0f, r, splat(1.0f));
        const StereoSample r2 = pick(r < 2.0f, r, splat(2.0f));

        ch.lowPass.process(v);

        if (amount > 0.01f)
        {
            const StereoSample driven = ch.presence.normBand(ch.presence.step(v)) * drive;
            const StereoSample added =
                biteMix * (cubicSoftClip(driven) / drive) * (0.5f + 0.5f * r1);
            v = (v + added) * (1.0f + bitePush * r2);
        }
        else if (amount < -0.01f)
        {
            // amount is negative here: the divisor grows with the transient.
            v = v / (1.0f - softPush * r2);
            v = v + softTop * r1 * (v - ch.lowPass.s);
        }
        return v;
    }

private:
    float amount = 0.0f; // smoothed macro, -1..+1
    float drive = 1.0f;
    float biteMix = 0.0f;
    float bitePush = 0.0f;
    float softPush = 0.0f;
    float softTop = 0.0f;
};

} // namespace cdv
