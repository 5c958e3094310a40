#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"
#include "SoftClip.h"

#include <cmath>
#include <limits>

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the stage.
struct StudioQualityChannel
{
    // Exciter.
    Svf exciterIn;
    Svf exciterOut;
    float previousClipInput = 0.0f;
    float previousClipIntegral = 0.0f; // cubicSoftClipIntegral(previousClipInput)
    EnvelopeFollower harmonicsEnv;
    // Studio EQ.
    OnePoleLowPass air;
    OnePoleLowPass lowShelf;
    Svf presence;
    Svf body;
    // Spectral balance detectors for the auto tilt.
    OnePoleLowPass detectLow;
    OnePoleLowPass detectHigh;
    EnvelopeFollower lowEnv;
    EnvelopeFollower highEnv;
    // Auto tilt.
    OnePoleLowPass tiltSplit;
};

// Studio Quality: an exciter that adds only the harmonics of a soft clipper, a macro-scaled
// studio EQ and an automatic tilt toward the voicing's high-to-low balance.
class StudioQuality
{
public:
    // The clipper rests at this bias, so even harmonics come out too.
    static constexpr float kBias = 0.18f;

    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs, ChannelDSPState* channels);
    // Engine-wide and per-channel reset values.
    void reset(ChannelDSPState* channels);
    // Voicing-dependent coefficients; touches no filter state.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels);
    // Control-rate values, every 32 samples. detectors0 is channel 0's state; levelerGainDb and
    // averageLevelDb come from the leveler, largestActivity from the clean-up.
    void controlTick(const ControlContext& ctx, const StudioQualityChannel& detectors0,
                     float levelerGainDb, float averageLevelDb, float largestActivity);

    void beginBlock() { blockMaxHarmonics = 0.0f; }
    float blockMaxHarmonicsLevel() const { return blockMaxHarmonics; }
    float tiltDb() const { return tilt; }
    float currentDrive() const { return drive; }

    // tracksBalance: only the first channel's balance detectors feed the auto tilt, so the
    // engine runs them on that channel alone.
    float process(StudioQualityChannel& ch, float x, bool tracksBalance = true)
    {
        if (tracksBalance)
        {
            ch.lowEnv.process(std::fabs(ch.detectLow.process(x)));
            ch.highEnv.process(std::fabs(x - ch.detectHigh.process(x)));
        }

        if (quality < 0.001f)
            return x;

        const float o = ch.exciterIn.step(x).high * drive + kBias;
        const float p = ch.previousClipInput;
        // First-order anti-aliased clipper: the mean of the curve between the last two inputs.
        // The antiderivative at the last input is kept from the sample before.
        const float integral = cubicSoftClipIntegral(o);
        float y;
        if (std::fabs(o - p) >= 1e-7f)
            y = (integral - ch.previousClipIntegral) / (o - p);
        else
            y = cubicSoftClip((o + p) / 2.0f);
        ch.previousClipInput = o;
        ch.previousClipIntegral = integral;

        // Minus the clipper's tangent at the bias point: what remains is the harmonics.
        y = y - (0.9676f * ((o + p) / 2.0f - kBias) + 0.178056f);

        const float h = ch.exciterOut.step(y).high / drive;
        const float env = ch.harmonicsEnv.process(std::fabs(h));
        const float level = 40.0f * env;
        blockMaxHarmonics = level > blockMaxHarmonics ? level : blockMaxHarmonics;

        const float u = studioEq(ch, x + harmonicMix * h);

        const float low = ch.tiltSplit.process(u);
        return low * tiltLow + (u - low) * tiltHigh;
    }

    // Low shelf, body cut, presence lift and air shelf, scaled by the macro.
    float studioEq(StudioQualityChannel& ch, float u) const
    {
        u = ch.lowShelf.lowShelf(u, gainLow);
        u = ch.body.bell(u, gainBody);
        u = ch.presence.bell(u, gainPresence);
        return ch.air.highShelf(u, gainAir);
    }

private:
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
    float blockMaxHarmonics = 0.0f;

    // Control-rate values kept with the inputs they were computed from (NaN: not yet).
    float gainKey = std::numeric_limits<float>::quiet_NaN();
    float tiltRateDt = std::numeric_limits<float>::quiet_NaN();
    float tiltRate = 0.0f;
};

} // namespace cdv
