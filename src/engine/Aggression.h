#pragma once

#include "AttackEnvelopes.h"
#include "ControlContext.h"
#include "FilterPrimitives.h"
#include "SoftClip.h"

namespace cdv
{

// Aggression, a bipolar macro. Bite (above neutral) adds saturated presence and pushes pick
// transients up; soft (below neutral) pulls transients down and dulls their top end.
// Close to neutral the signal passes untouched.
class Aggression
{
public:
    // The filters of both channels, side by side.
    struct State
    {
        StereoSvf presence;
        StereoOnePole lowPass;
    };

    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs);
    // Per-channel reset values.
    void reset();
    // Voicing-dependent coefficients; touches no filter state.
    void setVoicing(const VoicingRow& voicing);
    // Control-rate values, once per slice. attack is where the modulation stage records the
    // attack envelopes of each sample of the coming slice.
    void controlTick(const ControlContext& ctx, const AttackEnvelopes& attack);

    // Read-only view for tests and tools.
    const State& getState() const { return state; }

    // The slice, in place when out is in.
    void processSlice(const StageSlice& s)
    {
        const AttackEnvelopes& env = *envelopes;
        for (int i = 0; i < s.length; ++i)
            s.out[i] = step(s.in[i], env.fast[i], env.slow[i]);
    }

private:
    // fastEnv and slowEnv are the attack envelopes of the sample.
    StereoSample step(StereoSample v, StereoSample fastEnv, StereoSample slowEnv)
    {
        State& ch = state;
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

    State state;
    const AttackEnvelopes* envelopes = nullptr;
    float fs = 48000.0f;
    float amount = 0.0f; // smoothed macro, -1..+1
    float drive = 1.0f;
    float biteMix = 0.0f;
    float bitePush = 0.0f;
    float softPush = 0.0f;
    float softTop = 0.0f;
};

} // namespace cdv
