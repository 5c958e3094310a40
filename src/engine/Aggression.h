#pragma once

#include "AttackEnvelopes.h"
#include "ControlContext.h"
#include "FilterPrimitives.h"
#include "SoftClip.h"

#include <algorithm>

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

    // The slice, in place when out is in. Mono runs in passes (runMono).
    void processSlice(const StageSlice& s)
    {
        if (s.numChannels < 2)
        {
            runMono(s);
            return;
        }
        const AttackEnvelopes& env = *envelopes;
        for (int i = 0; i < s.length; ++i)
            s.out[i] = step(s.in[i], env.fast[i], env.slow[i]);
    }

private:
    // The transient of a sample from its attack envelopes, 0..3.
    template <typename T> static T transient(T fastEnv, T slowEnv)
    {
        const T r = (fastEnv - slowEnv) / (slowEnv + 1e-5f);
        return pick(r < 0.0f, T{} + 0.0f, pick(r > 3.0f, T{} + 3.0f, r));
    }

    // Bite: the saturated presence band added, the transient pushed up. band is the presence
    // filter's normalised band of v.
    template <typename T> T bite(T v, T band, T r1, T r2) const
    {
        const T driven = band * drive;
        const T added = biteMix * (cubicSoftClip(driven) / drive) * (0.5f + 0.5f * r1);
        return (v + added) * (1.0f + bitePush * r2);
    }

    // Soft: the transient pulled down and its top end dulled. low is the low-pass after v.
    template <typename T> T soften(T v, T low, T r1, T r2) const
    {
        // amount is negative here: the divisor grows with the transient.
        v = v / (1.0f - softPush * r2);
        return v + softTop * r1 * (v - low);
    }

    // fastEnv and slowEnv are the attack envelopes of the sample.
    StereoSample step(StereoSample v, StereoSample fastEnv, StereoSample slowEnv)
    {
        State& ch = state;
        const StereoSample r = transient(fastEnv, slowEnv);
        const StereoSample r1 = pick(r < 1.0f, r, splat(1.0f));
        const StereoSample r2 = pick(r < 2.0f, r, splat(2.0f));

        ch.lowPass.process(v);

        if (amount > 0.01f)
            v = bite(v, ch.presence.normBand(ch.presence.step(v)), r1, r2);
        else if (amount < -0.01f)
            v = soften(v, ch.lowPass.s, r1, r2);
        return v;
    }

    // One channel in passes: the filters sample by sample (all that carries from one sample to
    // the next), then the transients and the shaping four samples to a vector, each lane with
    // the arithmetic of step(). The second channel's filters keep their state.
    void runMono(const StageSlice& s)
    {
        const AttackEnvelopes& env = *envelopes;
        const int n = s.length;
        const bool biting = amount > 0.01f;
        const bool softening = amount < -0.01f;
        float low = state.lowPass.s[0];
        const float lowCoef = state.lowPass.c[0];
        if (!biting && !softening)
        {
            // Neutral: only the low-pass runs.
            for (int i = 0; i < n; ++i)
            {
                onePoleStep(low, lowCoef, s.in[i][0]);
                s.out[i] = s.in[i];
            }
            state.lowPass.s[0] = low;
            return;
        }

        // What the filters make of each sample: the presence band (bite) or the low-pass (soft).
        // Padded to whole vectors; the padding is computed and never used.
        const int padded = (n + 3) & ~3;
        float x[kSliceLength];
        float filtered[kSliceLength];
        for (int i = n; i < padded; ++i)
            x[i] = filtered[i] = 0.0f;
        if (biting)
        {
            Svf presence = laneOf(state.presence, 0);
            for (int i = 0; i < n; ++i)
            {
                const float v = s.in[i][0];
                x[i] = v;
                onePoleStep(low, lowCoef, v);
                filtered[i] = presence.normBand(presence.step(v));
            }
            storeLane(state.presence, 0, presence);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const float v = s.in[i][0];
                x[i] = v;
                filtered[i] = onePoleStep(low, lowCoef, v);
            }
        }
        state.lowPass.s[0] = low;

        // Only the first lane changes: a slice apart from its input takes the rest first.
        if (s.out != s.in)
            std::copy(s.in, s.in + n, s.out);
        for (int i = 0; i < padded; i += 4)
        {
            const StereoSample r =
                transient(firstChannelOfFour(env.fast + i), firstChannelOfFour(env.slow + i));
            const StereoSample r1 = pick(r < 1.0f, r, splat(1.0f));
            const StereoSample r2 = pick(r < 2.0f, r, splat(2.0f));
            const StereoSample v = loadFour(x + i);
            const StereoSample y = biting ? bite(v, loadFour(filtered + i), r1, r2)
                                          : soften(v, loadFour(filtered + i), r1, r2);
            if (i + 4 <= n)
                for (int k = 0; k < 4; ++k)
                    s.out[i + k][0] = y[k];
            else
                for (int k = 0; k < n - i; ++k)
                    s.out[i + k][0] = y[k];
        }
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
