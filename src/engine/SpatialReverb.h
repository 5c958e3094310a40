#pragma once

#include "ControlContext.h"
#include "DelayLine.h"
#include "FilterPrimitives.h"

#include <algorithm>
#include <array>
#include <vector>

namespace cdv
{

// A circular line of len samples read and written at one tap, pos, which moves on by a sample
// each time; the comb and the allpass are both built on it.
struct ReverbLine
{
    std::vector<float> buf;
    int pos = 0;
    int len = 1;

    // Sizes the line to samples (at least one), silent, tap at the start.
    void resize(int samples)
    {
        len = std::max(samples, 1);
        buf.assign(static_cast<size_t>(len), 0.0f);
        pos = 0;
    }
    // Silence, tap at the start; the size stays.
    void clear()
    {
        std::fill(buf.begin(), buf.end(), 0.0f);
        pos = 0;
    }

    float& tap() { return buf[static_cast<size_t>(pos)]; }
    // Samples until the tap wraps to the start of the line.
    int untilWrap() const { return len - pos; }
    // Moves the tap on by samples, at most untilWrap().
    void advance(int samples)
    {
        pos += samples;
        if (pos >= len)
            pos = 0;
    }
};

// Damped feedback comb: the output is the sample written len samples ago; what goes back
// in is low-passed by the damping before the feedback gain.
struct ReverbComb : ReverbLine
{
    float dampState = 0.0f;

    // One sample at the tap: reads the output o, writes what goes back in. keep is 1 - damp.
    // T is float, or StereoSample for two combs side by side.
    template <typename T> static T step(T& tap, T& damped, T in, T feedback, T damp, T keep)
    {
        const T o = tap;
        damped = o * keep + damped * damp;
        tap = in + damped * feedback;
        return o;
    }

    float process(float in, float feedback, float damp)
    {
        const float o = step(tap(), dampState, in, feedback, damp, 1.0f - damp);
        advance(1);
        return o;
    }
};

// Schroeder allpass with feedback 0.5; passes the input through at once, so it adds no delay
// to the first arrival.
struct ReverbAllpass : ReverbLine
{

    static float step(float& tap, float in)
    {
        const float o = tap;
        tap = in + 0.5f * o;
        return o - in;
    }

    float process(float in)
    {
        const float y = step(tap(), in);
        advance(1);
        return y;
    }

    // n samples in place.
    void processSlice(float* x, int n)
    {
        for (int i = 0; i < n;)
        {
            const int run = std::min(n - i, untilWrap());
            float* __restrict taps = buf.data() + pos;
            float* __restrict y = x + i;
            for (int j = 0; j < run; ++j)
                y[j] = step(taps[j], y[j]);
            i += run;
            advance(run);
        }
    }
};

// One channel's network: fractional pre-delay, input band filters, eight parallel combs and
// four series allpasses.
struct ReverbNetwork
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
    void prepare(float fs);
    // Returns both channels to silence; lines keep their sizes. An unprepared network is left
    // alone.
    void reset();
    // Input band filters of both channels from the voicing.
    void setVoicing(const VoicingRow& voicing);
    // Decay, damping, width and pre-delay from the active voicing.
    void controlTick(const ControlContext& ctx);

    // Takes the processed dry signal in and writes the wet signal to out, an array apart.
    void processSlice(const StageSlice& s);

    // Read-only view of a channel's network for tests and tools.
    const ReverbNetwork& getNetwork(int channel) const { return networks[channel]; }

private:
    // Returns one channel's network to silence.
    static void clear(ReverbNetwork& net);
    // One channel's network for n samples; leaves the last result in reverbOut. The units run
    // one after another over the slice (nothing feeds back from a later unit to an earlier
    // one): the combs four to a vector, their outputs summed as they are read, then the
    // allpasses, so every sample meets the same arithmetic as when the network runs sample by
    // sample.
    void processChannel(ReverbNetwork& ch, const float* x, float* out, int n) const;
    // Pre-delay and input band of one channel: the combs' input for n samples.
    void feedCombs(ReverbNetwork& ch, const float* x, float* in, int n) const;
    // Both channels' networks for n samples, four combs to a vector (two of each channel).
    void processStereo(ReverbNetwork& left, ReverbNetwork& right, float* outLeft, float* outRight,
                       const float* const* dry, int n) const;

public:
    float getCombFeedback() const { return combFeedback; }
    float getCombDamp() const { return combDamp; }
    float getWidthMain() const { return widthMain; }
    float getWidthCross() const { return widthCross; }
    float getPreDelaySamples() const { return preDelaySamples; }

private:
    ReverbNetwork networks[2];
    float fs = 48000.0f;
    float combFeedback = 0.7f;
    float combDamp = 0.0f;
    float widthMain = 1.0f;
    float widthCross = 0.0f;
    float preDelaySamples = 1.0f;
};

} // namespace cdv
