#pragma once

#include "ControlContext.h"
#include "DelayLine.h"
#include "FilterPrimitives.h"

#include <array>
#include <vector>

namespace cdv
{

struct ChannelDSPState;

// Damped feedback comb: the output is the sample written len samples ago; what goes back
// in is low-passed by the damping before the feedback gain.
struct ReverbComb
{
    std::vector<float> buf;
    int pos = 0;
    int len = 1;
    float dampState = 0.0f;

    float process(float in, float feedback, float damp)
    {
        const float o = buf[static_cast<size_t>(pos)];
        dampState = o * (1.0f - damp) + dampState * damp;
        buf[static_cast<size_t>(pos)] = in + dampState * feedback;
        if (++pos >= len)
            pos = 0;
        return o;
    }
};

// Schroeder allpass with feedback 0.5; passes the input through at once, so it adds no delay
// to the first arrival.
struct ReverbAllpass
{
    std::vector<float> buf;
    int pos = 0;
    int len = 1;

    float process(float in)
    {
        const float o = buf[static_cast<size_t>(pos)];
        buf[static_cast<size_t>(pos)] = in + 0.5f * o;
        if (++pos >= len)
            pos = 0;
        return o - in;
    }
};

// Per-channel network: fractional pre-delay, input band filters, eight parallel combs and
// four series allpasses.
struct ReverbChannel
{
    std::vector<float> preDelayBuf;
    int preDelayMask = 0;
    float longestRead = 0.0f; // preDelayMask - 4, the longest pre-delay a read may ask for
    int preDelayWrite = 0;
    float revHpCoef = 1.0f;
    float revHpState = 0.0f;
    float revLpCoef = 1.0f;
    float revLpState = 0.0f;
    std::array<ReverbComb, 8> combs;
    std::array<ReverbAllpass, 4> allpasses;
    float reverbOut = 0.0f;
};

// Comb/allpass room, one network per channel, with a width matrix across the two outputs.
class SpatialReverb
{
public:
    static constexpr int kNumCombs = 8;
    static constexpr int kNumAllpasses = 4;
    // Tunings at 44.1 kHz; the second channel's lines are longer by the stereo spread.
    static constexpr int kCombTuning[kNumCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllpassTuning[kNumAllpasses] = {556, 441, 341, 225};
    static constexpr int kStereoSpread = 23;
    static constexpr float kCombStretch = 1.15f;
    static constexpr float kReferenceRate = 44100.0f;
    static constexpr float kCombInputGain = 0.015f;
    static constexpr float kPreDelayLineSeconds = 0.11f;

    // Sizes and zero-fills the lines of both channels for the rate.
    void prepare(float fs, ChannelDSPState& state);
    // Returns one channel to silence; lines keep their sizes. An unprepared channel is left alone.
    void clear(ReverbChannel& ch);
    // Input band filters of both channels from the voicing.
    void updateCoefficients(const float* voicing, float fs, ChannelDSPState& state);
    // Decay, damping, width and pre-delay from the active voicing.
    void controlTick(const ControlContext& ctx);

    // Takes the processed dry sample of each channel and writes the wet signal to out.
    void process(ChannelDSPState& state, const float* dry, float* out, int numChannels);

    // One channel's network for one sample; leaves the result in reverbOut.
    float processChannel(ReverbChannel& ch, float x) const
    {
        ch.preDelayBuf[static_cast<size_t>(ch.preDelayWrite)] = x;
        ch.preDelayWrite = (ch.preDelayWrite + 1) & ch.preDelayMask;

        float d = preDelaySamples;
        const float longest = ch.longestRead;
        if (d > longest)
            d = longest;
        if (d < 1.0f)
            d = 1.0f;
        // Read after the write: the newest tap is this very sample, so d = 1 is one sample late.
        float y = readCubic(ch.preDelayBuf.data(), ch.preDelayMask, ch.preDelayWrite, d);

        y -= onePoleStep(ch.revHpState, ch.revHpCoef, y);
        y = onePoleStep(ch.revLpState, ch.revLpCoef, y);

        const float in = kCombInputGain * y;
        // Local copies: the line writes could alias the members, which would force a reload
        // of both (and a new 1 - damp) for every comb.
        const float feedback = combFeedback;
        const float damp = combDamp;
        float s = 0.0f;
        for (ReverbComb& comb : ch.combs)
            s += comb.process(in, feedback, damp);
        for (ReverbAllpass& allpass : ch.allpasses)
            s = allpass.process(s);
        ch.reverbOut = s;
        return s;
    }

    float getCombFeedback() const { return combFeedback; }
    float getCombDamp() const { return combDamp; }
    float getWidthMain() const { return widthMain; }
    float getWidthCross() const { return widthCross; }
    float getPreDelaySamples() const { return preDelaySamples; }

private:
    float combFeedback = 0.7f;
    float combDamp = 0.0f;
    float widthMain = 1.0f;
    float widthCross = 0.0f;
    float preDelaySamples = 1.0f;
};

} // namespace cdv
