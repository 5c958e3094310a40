#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

namespace cdv
{

// Voicing EQ: high-pass, low shelf, three bells and a high shelf from the voicing row.
class VoicingEq
{
public:
    static constexpr int kBells = 3;

    // The filters of both channels, side by side.
    struct State
    {
        StereoSvf highPass;
        StereoOnePole lowShelf;
        StereoOnePole highShelf;
        StereoSvf bell[kBells];
    };

    // Every coefficient comes from the voicing: only the rate is kept.
    void prepare(float fs) { sampleRate = fs; }
    // Engine-wide and per-channel reset values.
    void reset();
    // Voicing-dependent coefficients; touches no filter state.
    void setVoicing(const VoicingRow& voicing);
    // Nothing of the EQ moves between voicings.
    void controlTick(const ControlContext&) {}

    float lowShelfGain() const { return lowShelfLinear; }
    float highShelfGain() const { return highShelfLinear; }
    float bellGain(int i) const { return bellLinear[i]; }

    // Read-only view for tests and tools.
    const State& getState() const { return state; }

    void processSlice(const StageSlice& s)
    {
        for (int i = 0; i < s.length; ++i)
            s.out[i] = step(s.in[i]);
    }

private:
    StereoSample step(StereoSample x)
    {
        State& ch = state;
        x = ch.highPass.step(x).high;
        x = ch.lowShelf.lowShelf(x, lowShelfLinear);
        for (int i = 0; i < kBells; ++i)
            x = ch.bell[i].bell(x, bellLinear[i]);
        return ch.highShelf.highShelf(x, highShelfLinear);
    }

    State state;
    float sampleRate = 48000.0f;
    float lowShelfLinear = 1.0f;
    float highShelfLinear = 1.0f;
    float bellLinear[kBells] = {1.0f, 1.0f, 1.0f};
};

} // namespace cdv
