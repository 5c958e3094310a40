#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"
#include "SoftClip.h"

#include <cmath>
#include <limits>

namespace cdv
{

// Studio Quality: an exciter that adds only the harmonics of a soft clipper, a macro-scaled
// studio EQ and an automatic tilt toward the voicing's high-to-low balance.
class StudioQuality
{
public:
    // The filters and detectors of both channels, side by side.
    struct State
    {
        // Exciter.
        StereoSvf exciterIn;
        StereoSvf exciterOut;
        StereoSample previousClipInput = splat(0.0f);
        StereoSample previousClipIntegral = splat(0.0f); // cubicSoftClipIntegral(previousClipInput)
        StereoEnvelope harmonicsEnv;
        // Studio EQ.
        StereoOnePole air;
        StereoOnePole lowShelf;
        StereoSvf presence;
        StereoSvf body;
        // Spectral balance detectors for the auto tilt, on the first channel only: lane 0 the
        // low band (below 300 Hz), lane 1 the high band (above 3 kHz), side by side.
        StereoOnePole detectors;
        StereoEnvelope balanceEnv;
        // Auto tilt.
        StereoOnePole tiltSplit;
    };

    // The lane of the balance detectors that holds the high band.
    static constexpr StereoMask kHighLane = {0, -1, 0, 0};
    // The first channel's balance levels at the last sample: below 300 Hz and above 3 kHz.
    float lowLevel() const { return state.balanceEnv.value[0]; }
    float highLevel() const { return state.balanceEnv.value[1]; }

    // The clipper rests at this bias, so even harmonics come out too.
    static constexpr float kBias = 0.18f;

    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs);
    // Engine-wide and per-channel reset values.
    void reset();
    // Voicing-dependent coefficients; touches no filter state.
    void setVoicing(const VoicingRow& voicing);
    // Control-rate values, once per slice. The tilt reads the first channel's detectors;
    // levelerGainDb and averageLevelDb come from the leveler, largestActivity from the clean-up.
    void controlTick(const ControlContext& ctx, float levelerGainDb, float averageLevelDb,
                     float largestActivity);

    // Read-only view for tests and tools.
    const State& getState() const { return state; }

    void beginBlock() { blockMaxHarmonics = splat(0.0f); }
    // Largest harmonics level of the block over the channels in use.
    float blockMaxHarmonicsLevel(int numChannels) const
    {
        return numChannels > 1 ? greater(blockMaxHarmonics[0], blockMaxHarmonics[1])
                               : blockMaxHarmonics[0];
    }
    float tiltDb() const { return tilt; }
    float currentDrive() const { return drive; }

    // Whether the exciter, studio EQ and tilt run at the current control values; the balance
    // detectors run either way.
    bool active() const { return quality >= 0.001f; }

    void processSlice(const StageSlice& s)
    {
        for (int i = 0; i < s.length; ++i)
            s.out[i] = step(s.in[i]);
    }

    // Low shelf, body cut, presence lift and air shelf, scaled by the macro.
    StereoSample studioEq(StereoSample u)
    {
        State& ch = state;
        u = ch.lowShelf.lowShelf(u, gainLow);
        u = ch.body.bell(u, gainBody);
        u = ch.presence.bell(u, gainPresence);
        return ch.air.highShelf(u, gainAir);
    }

private:
    StereoSample step(StereoSample x)
    {
        State& ch = state;
        const StereoSample first = splat(x[0]);
        const StereoSample split = ch.detectors.process(first);
        ch.balanceEnv.process(magnitude(pick(kHighLane, first - split, split)));

        if (!active())
            return x;

        const StereoSample o = ch.exciterIn.step(x).high * drive + kBias;
        const StereoSample p = ch.previousClipInput;
        // First-order anti-aliased clipper: the mean of the curve between the last two inputs.
        // The antiderivative at the last input is kept from the sample before.
        const StereoSample integral = cubicSoftClipIntegral(o);
        StereoSample y = (integral - ch.previousClipIntegral) / (o - p);
        // Where the two inputs (nearly) coincide the quotient is unusable: the curve at their
        // midpoint instead. Rare while playing, so it is computed only when a channel needs it.
        const StereoMask apart = magnitude(o - p) >= 1e-7f;
        if ((apart[0] & apart[1]) == 0)
            y = pick(apart, y, cubicSoftClip((o + p) / 2.0f));
        ch.previousClipInput = o;
        ch.previousClipIntegral = integral;

        // Minus the clipper's tangent at the bias point: what remains is the harmonics.
        y = y - (0.9676f * ((o + p) / 2.0f - kBias) + 0.178056f);

        const StereoSample h = ch.exciterOut.step(y).high / drive;
        const StereoSample env = ch.harmonicsEnv.process(magnitude(h));
        const StereoSample level = 40.0f * env;
        blockMaxHarmonics = pick(level > blockMaxHarmonics, level, blockMaxHarmonics);

        const StereoSample u = studioEq(x + harmonicMix * h);

        const StereoSample low = ch.tiltSplit.process(u);
        return low * tiltLow + (u - low) * tiltHigh;
    }

    State state;
    float fs = 48000.0f;
    float quality = 0.0f;
    float drive = 1.0f;
    float harmonicMix = 0.0f;
    float gainAir = 1.0f;
    float gainPresence = 1.0f;
    float gainBody = 1.0f;
    float gainLow = 1.0f;
    float tilt = 0.0f; // dB
    float tiltLow = 1.0f;
    float tiltHigh = 1.0f;
    StereoSample blockMaxHarmonics = splat(0.0f);

    // Control-rate values kept with the inputs they were computed from (NaN: not yet).
    float gainKey = std::numeric_limits<float>::quiet_NaN();
    float tiltRateDt = std::numeric_limits<float>::quiet_NaN();
    float tiltRate = 0.0f;
};

} // namespace cdv
