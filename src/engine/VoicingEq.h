#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

struct ChannelDSPState;

// State of the stage for both channels, side by side.
struct VoicingEqChannel
{
    static constexpr int kBells = 3;

    StereoSvf highPass;
    StereoOnePole lowShelf;
    StereoOnePole highShelf;
    StereoSvf bell[kBells];
};

// Voicing EQ: high-pass, low shelf, three bells and a high shelf from the voicing row.
class VoicingEq
{
public:
    static constexpr int kBells = VoicingEqChannel::kBells;

    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs, ChannelDSPState& state);
    // Engine-wide and per-channel reset values.
    void reset(ChannelDSPState& state);
    // Voicing-dependent coefficients; touches no filter state.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState& state);

    float lowShelfGain() const { return lowShelfLinear; }
    float highShelfGain() const { return highShelfLinear; }
    float bellGain(int i) const { return bellLinear[i]; }

    StereoSample process(VoicingEqChannel& ch, StereoSample x)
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
