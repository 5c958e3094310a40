#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

struct ChannelDSPState;

// Per-channel state of the stage.
struct VoicingEqChannel
{
    static constexpr int kBells = 3;

    Svf highPass;
    OnePoleLowPass lowShelf;
    OnePoleLowPass highShelf;
    Svf bell[kBells];
};

// Voicing EQ: high-pass, low shelf, three bells and a high shelf from the voicing row.
class VoicingEq
{
public:
    static constexpr int kBells = VoicingEqChannel::kBells;

    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs, ChannelDSPState* channels);
    // Engine-wide and per-channel reset values.
    void reset(ChannelDSPState* channels);
    // Voicing-dependent coefficients; touches no filter state.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState* channels);
    // Control-rate values, every 32 samples (the EQ has none).
    void controlTick(const ControlContext& ctx, ChannelDSPState* channels, int numChannels);

    float lowShelfGain() const { return lowShelfLinear; }
    float highShelfGain() const { return highShelfLinear; }
    float bellGain(int i) const { return bellLinear[i]; }

    float process(VoicingEqChannel& ch, float x)
    {
        x = ch.highPass.step(x).high;
        x = ch.lowShelf.lowShelf(x, lowShelfLinear);
        for (int i = 0; i < kBells; ++i)
            x = ch.bell[i].bell(x, bellLinear[i]);
        return ch.highShelf.highShelf(x, highShelfLinear);
    }

private:
    float lowShelfLinear = 1.0f;
    float highShelfLinear = 1.0f;
    float bellLinear[kBells] = {1.0f, 1.0f, 1.0f};
};

} // namespace cdv
