#pragma once

#include "BandSplit.h"
#include "ControlContext.h"
#include "FilterPrimitives.h"
#include "NoiseFloorTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the clean-up, in signal order.
struct CleanupChannel
{
    static constexpr int kNotches = 6;
    static constexpr int kBands = BandSplit::kBands;

    // DC blocker memory.
    float dcX1 = 0.0f;
    float dcY1 = 0.0f;
    EnvelopeFollower inputEnv;
    NoiseFloorTracker broadband;
    float gateThreshold = 0.001f;

    // Mains detectors at 50 Hz [0] and 60 Hz [1], each with the envelope of its band.
    Svf mainsDetector[2];
    EnvelopeFollower mainsEnv[2];
    Svf notch[kNotches];

    Svf mud;
    EnvelopeFollower mudBandEnv;
    EnvelopeFollower mudFullEnv;

    BandSplit split;
    EnvelopeFollower bandEnv[kBands];
    NoiseFloorTracker bandTracker[kBands];
    float threshold[kBands] = {};
    float targetGain[kBands] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float gain[kBands] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float hold[kBands] = {};
    float activity = 0.0f;

    // Energy in and out of the stage over the current block, for the clean-up meter.
    float preEnergy = 0.0f;
    float postEnergy = 0.0f;
};

// NS1 clean-up: DC blocker, hum notches, dynamic mud cut and the seven-band noise expander.
// Also yields each channel's gate threshold and activity for the later stages.
class NoiseCleanup
{
public:
    static constexpr int kNotches = CleanupChannel::kNotches;
    static constexpr int kBands = CleanupChannel::kBands;
    static constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

    // Fixed coefficients for the sample rate (both channels); mains back to 50 Hz.
    void prepare(float fs, ChannelDSPState* channels);
    // Engine-wide and per-channel reset values; the detected mains frequency survives.
    void reset(ChannelDSPState* channels);
    // Voicing-dependent coefficients; touches no filter state.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels);
    // Control-rate values, every 32 samples.
    void controlTick(const ControlContext& ctx, ChannelDSPState* channels, int numChannels);

    // Clears the block's clean-up energy sums.
    void beginBlock(ChannelDSPState* channels);
    // Energy removed in the block, in dB: the largest over the channels, 0..60.
    float cleanReductionDb(const ChannelDSPState* channels, int numChannels) const;
    // Largest activity over the channels at the last control tick.
    float largestActivity() const { return maxActivity; }

    int detectedMainsHz() const { return detectedMains; }
    int tunedMainsHz() const { return tunedMains; }
    float humConfidence() const { return confidence; }
    float notchDepth(int harmonic) const { return depth[harmonic]; }

    // detectsMains: only the first channel's mains detectors are read (at the control tick), so
    // the engine runs them on that channel alone.
    float process(CleanupChannel& ch, float x, bool detectsMains = true)
    {
        const float y = x - ch.dcX1 + dcPole * ch.dcY1;
        ch.dcX1 = x;
        ch.dcY1 = y;
        ch.inputEnv.process(std::fabs(y));
        if (detectsMains)
        {
            for (int i = 0; i < 2; ++i)
            {
                const float band = ch.mainsDetector[i].normBand(ch.mainsDetector[i].step(y));
                ch.mainsEnv[i].process(std::fabs(band));
            }
        }

        float d = y;
        if (engaged)
        {
            // Depths fall with the harmonic number, so the notches in use are the first ones.
            for (int h = 0; h < activeNotches; ++h)
                d = d - depth[h] * ch.notch[h].normBand(ch.notch[h].step(d));
            // The mud cut only digs in while the mud band stands out of the full signal.
            const float mudBand = ch.mud.normBand(ch.mud.step(d));
            const float bandLevel = ch.mudBandEnv.process(std::fabs(mudBand));
            const float fullLevel = ch.mudFullEnv.process(std::fabs(d));
            const float excess =
                std::clamp(bandLevel / (0.55f * fullLevel + 1e-6f) - 1.0f, 0.0f, 1.0f);
            const float cut = excess * mudDepth * 0.6f;
            d = d - std::min(cut, 0.5f) * mudBand;
        }

        float bands[kBands];
        ch.split.split(d, bands);
        for (int l = 0; l < kBands; ++l)
            ch.bandEnv[l].process(std::fabs(bands[l]));

        if (engaged)
        {
            float sum = 0.0f;
            for (int l = 0; l < kBands; ++l)
            {
                float target = ch.targetGain[l];
                if (ch.bandEnv[l].value >= ch.threshold[l])
                {
                    ch.hold[l] = bandHoldSamples;
                    target = 1.0f;
                }
                if (target > ch.gain[l])
                    ch.gain[l] = target + bandOpening * (ch.gain[l] - target);
                else if (ch.hold[l] > 0.0f)
                    ch.hold[l] -= 1.0f;
                else
                    ch.gain[l] = target + bandRelease[l] * (ch.gain[l] - target);
                sum += ch.gain[l] * bands[l];
            }
            d = sum;
        }
        else
        {
            for (float& g : ch.gain)
                g = 1.0f;
        }

        ch.preEnergy += y * y;
        ch.postEnergy += d * d;
        return d;
    }

private:
    void tuneNotches(int mainsHz, float fs, ChannelDSPState* channels);

    // Engine-wide, shared by both channels.
    int32_t detectedMains = 50;
    int32_t tunedMains = 50;
    float confidence = 0.0f;
    float depth[kNotches] = {};
    int activeNotches = 0; // notches with a depth above 1e-4
    float mudDepth = 0.0f;
    float bandFloorGain[kBands] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float bandRelease[kBands] = {};
    float bandHoldSamples = 1440.0f;
    float bandOpening = 0.0f;
    float dcPole = 0.99869f;
    float maxActivity = 0.0f;

    // Control-rate values kept with the inputs they were computed from (NaN: not yet).
    float floorGainKey[3] = {kUnset, kUnset, kUnset};
    float releaseKey[2] = {kUnset, kUnset};
    float floorTickDt = kUnset;
    NoiseFloorTick floorTick;
    float thresholdKey[2] = {kUnset, kUnset};
    float thresholdFactor = 1.0f;
    float gateFactor = 1.0f;
    // ns1 above the bypass limit at the last tick.
    bool engaged = false;
};

} // namespace cdv
