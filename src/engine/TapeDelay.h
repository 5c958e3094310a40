#pragma once

#include "ControlContext.h"
#include "DelayLine.h"
#include "FilterPrimitives.h"
#include "SoftClip.h"
#include "Tempo.h"

#include <vector>

namespace cdv
{

// One echo line with its feedback-path filters and glided time.
struct TapeDelayLine
{
    std::vector<float> delayBuf;
    int delayMask = 0;
    float longestRead = 0.0f; // delayMask - 4, the longest delay a read may ask for
    int delayWrite = 0;
    float delayLpCoef = 1.0f;
    float delayLpState = 0.0f;
    float delayHpCoef = 1.0f;
    float delayHpState = 0.0f;
    float delayTime = 0.0f; // below 1: no time set yet, the next read starts at the target
    float delayOut = 0.0f;
};

// Soft clipper of the feedback path: u - u^3/3 on 1.5 x, flat at +-2/3 beyond |u| = 1,
// blended with the clean signal by drive. T is float or StereoSample.
template <typename T> T tapeSaturate(T x, float drive)
{
    return (1.0f - drive) * x + drive * cubicSoftClip(1.5f * x) / 1.5f;
}

// Tempo-locked two-line tape echo with wow, darkening saturated feedback and ping-pong.
class TapeDelay
{
public:
    static constexpr float kLineSeconds = 2.6f;
    static constexpr float kMinEchoSeconds = 0.02f;
    static constexpr float kMaxEchoSeconds = 2.4f;
    static constexpr float kMaxFeedback = 0.92f;
    static constexpr float kGlideSeconds = 0.07f;
    static constexpr float kFallbackBeatSeconds = static_cast<float>(60.0 / kFallbackBpm);
    static constexpr float kWowRateHz = 0.6f;
    static constexpr float kFlutterRateHz = 5.5f;
    static constexpr float kRightInputCut = 0.6f;

    // Sizes and zero-fills the lines of both channels for the rate.
    void prepare(float fs);
    // Returns both lines to silence; they keep their sizes. The next read starts at the
    // target time without a glide.
    void clear();
    // Clears both lines and returns the wow oscillators to phase 0.
    void reset();
    // Feedback-path filters of both channels from the voicing.
    void setVoicing(const VoicingRow& voicing);
    // Echo times from the tempo, feedback, ping-pong, drive and wow depth.
    void controlTick(const ControlContext& ctx);

    // Takes the processed dry signal in and writes the wet signal to out, an array apart. The
    // two lines run side by side in one vector; with one channel the first line runs alone.
    void processSlice(const StageSlice& s);

    // Read-only view of a channel's line for tests and tools.
    const TapeDelayLine& getLine(int channel) const { return lines[channel]; }

    float getDelayTarget(int line) const { return delayTarget[line]; }
    float getEchoFeedback() const { return echoFeedback; }
    float getPingPongMix() const { return pingPongMix; }
    float getTapeDrive() const { return tapeDrive; }
    float getWowDepth() const { return wowDepth; }
    float getWowPhase(int oscillator) const { return wowPhase[oscillator]; }
    float getDelayTimeSmoothCoef() const { return delayTimeSmoothCoef; }

private:
    static void clear(TapeDelayLine& ch);
    // The slice with one channel: the first line alone, the second keeps its state. Declines
    // (and touches nothing) when an echo could be shorter than a slice.
    bool processMono(const StageSlice& s);
    // The wow and flutter's shift of the delay for n samples (and zero phases' up to a multiple
    // of four); moves the oscillators on by n samples. each(i) runs with the oscillators' step
    // of sample i, for what else runs from sample to sample.
    template <typename EachSample> void wowShifts(float* shift, int n, EachSample&& each);

    TapeDelayLine lines[2];
    float fs = 48000.0f;
    float delayTarget[2] = {0.0f, 0.0f};
    float echoFeedback = 0.0f;
    float pingPongMix = 0.0f;
    float tapeDrive = 0.0f;
    float wowDepth = 0.0f;
    float wowPhase[2] = {0.0f, 0.0f};
    float wowIncrement[2] = {0.0f, 0.0f};
    float delayTimeSmoothCoef = 0.001f;
};

} // namespace cdv
