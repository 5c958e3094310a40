#include "TapeDelay.h"

#include "Oscillators.h"
#include "Voicings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cdv
{

void TapeDelay::prepare(float sampleRate)
{
    fs = sampleRate;
    for (int c = 0; c < 2; ++c)
    {
        TapeDelayLine& ch = lines[c];
        ch.delayMask = sizeLine(ch.delayBuf, fs, kLineSeconds);
        ch.longestRead = static_cast<float>(ch.delayMask - 4);
        ch.delayWrite = 0;
    }
    delayTimeSmoothCoef = rampCoef(kGlideSeconds, fs);
    wowIncrement[0] = kWowRateHz / fs;
    wowIncrement[1] = kFlutterRateHz / fs;
}

void TapeDelay::clear()
{
    clear(lines[0]);
    clear(lines[1]);
}

void TapeDelay::clear(TapeDelayLine& ch)
{
    std::fill(ch.delayBuf.begin(), ch.delayBuf.end(), 0.0f);
    ch.delayWrite = 0;
    ch.delayLpState = 0.0f;
    ch.delayHpState = 0.0f;
    ch.delayTime = 0.0f;
    ch.delayOut = 0.0f;
}

void TapeDelay::reset()
{
    clear();
    wowPhase[0] = 0.0f;
    wowPhase[1] = 0.0f;
}

void TapeDelay::setVoicing(const VoicingRow& voicing)
{
    const float lp = onePole(voicing[VoicingColumn::delayHighCutHz], fs);
    const float hp = onePole(voicing[VoicingColumn::delayLowCutHz], fs);
    for (int c = 0; c < 2; ++c)
    {
        lines[c].delayLpCoef = lp;
        lines[c].delayHpCoef = hp;
    }
}

void TapeDelay::controlTick(const ControlContext& ctx)
{
    const VoicingRow& v = *ctx.voicing;
    const double bpm = ctx.params != nullptr ? ctx.params->bpm : kFallbackBpm;
    const float beatSeconds =
        followsTempo(bpm) ? static_cast<float>(60.0 / bpm) : kFallbackBeatSeconds;
    for (int i = 0; i < 2; ++i)
    {
        const float seconds =
            std::clamp(v[columnAfter(VoicingColumn::delayBeatsL, i)] * beatSeconds, kMinEchoSeconds,
                       kMaxEchoSeconds);
        delayTarget[i] = seconds * ctx.fs;
    }
    const float feedback = v[VoicingColumn::delayFeedback];
    echoFeedback = feedback < 0.0f ? 0.0f : std::min(feedback, kMaxFeedback);
    pingPongMix = ctx.numChannels >= 2 ? v[VoicingColumn::pingPong] : 0.0f;
    tapeDrive = v[VoicingColumn::tapeSaturation];
    wowDepth = v[VoicingColumn::wowMs] * 0.001f * ctx.fs;
}

template <typename EachSample> void TapeDelay::wowShifts(float* shift, int n, EachSample&& each)
{
    const StereoSample firstPhase = stereo(wowPhase[0], wowPhase[1]);
    const StereoSample wowStep = stereo(wowIncrement[0], wowIncrement[1]);
    StereoSample wow = firstPhase;
    StereoSample phases[kSliceLength];
    for (int i = 0; i < n; ++i)
    {
        wow += wowStep;
        phases[i] = wow;
        each(i);
    }
    // The phases only grow, so when none has reached a cycle by the slice's end none needed a
    // wrap on the way; otherwise they run again, wrapped at every step.
    const StereoMask unwrapped = (firstPhase >= 0.0f) & (wowStep >= 0.0f) & (wow < 1.0f);
    if ((unwrapped[0] & unwrapped[1] & unwrapped[2] & unwrapped[3]) == 0)
    {
        wow = firstPhase;
        for (int i = 0; i < n; ++i)
        {
            wow = wrapPhase(wow + wowStep);
            phases[i] = wow;
        }
    }
    wowPhase[0] = wow[0];
    wowPhase[1] = wow[1];
    const int padded = (n + 3) & ~3;
    for (int i = n; i < padded; ++i)
        phases[i] = splat(0.0f);
    // Four samples to a vector: the wow oscillator in one, the flutter in another.
    const float depth = wowDepth;
    for (int i = 0; i < padded; i += 4)
    {
        const StereoSample lowAB = interleave<0, 4, 1, 5>(phases[i], phases[i + 1]);
        const StereoSample lowCD = interleave<0, 4, 1, 5>(phases[i + 2], phases[i + 3]);
        const StereoSample slow = parabolicSine(interleave<0, 1, 4, 5>(lowAB, lowCD));
        const StereoSample fast = parabolicSine(interleave<2, 3, 6, 7>(lowAB, lowCD));
        storeFour(shift + i, depth * (-0.8f * slow - 0.2f * fast));
    }
}

bool TapeDelay::processMono(const StageSlice& s)
{
    TapeDelayLine& line = lines[0];
    const float target = delayTarget[0];
    const float depth = wowDepth;
    // Every echo of the slice lies further back than the slice is long, so the reads need none
    // of the slice's writes: they can all come first. The delay stays above the smaller of its
    // time and its target less the wow's depth.
    const float start = line.delayTime < 1.0f ? target : line.delayTime;
    if (std::min(start, target) - std::fabs(depth) < static_cast<float>(kSliceLength + 4))
        return false;

    float* const buffer = line.delayBuf.data();
    const int mask = line.delayMask;
    const int written = line.delayWrite;
    const float longest = line.longestRead;
    const float glide = delayTimeSmoothCoef;
    const int n = s.length;

    // The delay of every sample: the glide toward the target plus wow and flutter. The glide
    // runs from sample to sample; a line without a time yet starts at its target, and from
    // there the glide stays between its time and its target, both well above a sample.
    float time = start;
    alignas(16) float times[kSliceLength];
    alignas(16) float shift[kSliceLength];
    wowShifts(shift, n,
              [&](int i)
              {
                  onePoleStep(time, glide, target);
                  times[i] = time;
              });
    line.delayTime = time;
    const int padded = (n + 3) & ~3;
    // Past n: a delay of one sample, which reads inside the line and is never used.
    for (int i = n; i < padded; ++i)
        times[i] = 1.0f;

    // The rest four samples to a vector: the delay's limits and the reads. Sample i reads at
    // write index written + i, as readCubic does on one sample.
    alignas(16) float echo[kSliceLength];
    for (int i = 0; i < padded; i += 4)
    {
        StereoSample d = loadFour(times + i) + loadFour(shift + i);
        d = pick(d > longest, splat(longest), d);
        d = pick(d < 1.0f, splat(1.0f), d);
        const StereoMask whole = __builtin_convertvector(d, StereoMask);
        const StereoSample fraction = d - __builtin_convertvector(whole, StereoSample);
        const StereoMask base = written + i + StereoMask{0, 1, 2, 3} - whole;
        storeFour(echo + i, readCubicFour(buffer, mask, base, fraction));
    }

    // The feedback path's filters, sample after sample.
    const float keep = 1.0f - pingPongMix;
    const float cross = pingPongMix;
    const float lpCoef = line.delayLpCoef;
    const float hpCoef = line.delayHpCoef;
    float lp = line.delayLpState;
    float hp = line.delayHpState;
    alignas(16) float filtered[kSliceLength];
    for (int i = 0; i < n; ++i)
    {
        // The second line is silent in mono and ping-pong is off.
        const float source = keep * echo[i] + cross * 0.0f;
        onePoleStep(lp, lpCoef, source);
        onePoleStep(hp, hpCoef, lp);
        filtered[i] = lp - hp;
    }
    line.delayLpState = lp;
    line.delayHpState = hp;

    // Saturation and the input, four samples to a vector, then the writes.
    const float drive = tapeDrive;
    const StereoSample feedbackGain = splat(echoFeedback);
    float input[kSliceLength];
    for (int i = n; i < padded; ++i)
        filtered[i] = 0.0f;
    for (int i = 0; i < padded; i += 4)
    {
        StereoSample f;
        std::memcpy(&f, filtered + i, sizeof f);
        const StereoSample dry = {s.in[i][0], i + 1 < n ? s.in[i + 1][0] : 0.0f,
                                  i + 2 < n ? s.in[i + 2][0] : 0.0f,
                                  i + 3 < n ? s.in[i + 3][0] : 0.0f};
        const StereoSample in = dry * 1.0f + feedbackGain * tapeSaturate(f, drive);
        std::memcpy(input + i, &in, sizeof in);
    }
    // The writes in one or two runs, split where the line wraps.
    const int untilWrap = std::min(n, mask + 1 - written);
    std::memcpy(buffer + written, input, sizeof(float) * static_cast<size_t>(untilWrap));
    std::memcpy(buffer, input + untilWrap, sizeof(float) * static_cast<size_t>(n - untilWrap));
    line.delayWrite = (written + n) & mask;
    toFirstLanes(echo, s.out, n);
    line.delayOut = echo[n - 1];
    return true;
}

void TapeDelay::processSlice(const StageSlice& s)
{
    if (s.numChannels < 2 && s.length > 0 && processMono(s))
        return;

    TapeDelayLine& left = lines[0];
    TapeDelayLine& right = lines[1];
    float* buffers[2] = {left.delayBuf.data(), right.delayBuf.data()};
    const int mask = left.delayMask;
    int write[2] = {left.delayWrite, right.delayWrite};
    const StereoSample target = stereo(delayTarget[0], delayTarget[1]);
    const StereoSample longest = stereo(left.longestRead, right.longestRead);
    const StereoSample lpCoef = stereo(left.delayLpCoef, right.delayLpCoef);
    const StereoSample hpCoef = stereo(left.delayHpCoef, right.delayHpCoef);
    const StereoSample inputScale = stereo(1.0f, 1.0f - kRightInputCut * pingPongMix);
    const float keep = 1.0f - pingPongMix;
    // Locals, so they stay in registers: the line writes could alias the members.
    const float cross = pingPongMix;
    const float drive = tapeDrive;
    const float feedbackGain = echoFeedback;
    const float glide = delayTimeSmoothCoef;
    StereoSample time = stereo(left.delayTime, right.delayTime);
    StereoSample lp = stereo(left.delayLpState, right.delayLpState);
    StereoSample hp = stereo(left.delayHpState, right.delayHpState);
    StereoSample echo = stereo(left.delayOut, right.delayOut);

    // With one channel the second lane of the input is nobody's: the second line gets silence.
    const StereoMask fed = s.numChannels > 1 ? StereoMask{-1, -1, 0, 0} : StereoMask{-1, 0, 0, 0};
    const int n = s.length;
    alignas(16) float shifts[kSliceLength];
    wowShifts(shifts, n, [](int) {});
    for (int i = 0; i < n; ++i)
    {
        const float shift = shifts[i];

        // A line without a time yet starts at its target, without a glide.
        time = pick(time < 1.0f, target, time);
        onePoleStep(time, glide, target);
        StereoSample d = time + stereo(shift, -shift);
        d = pick(d > longest, longest, d);
        d = pick(d < 1.0f, splat(1.0f), d);
        // Both lines are read before either is written, so the cross-feed uses this sample's
        // echoes.
        echo = readCubic(buffers, mask, write, d);

        const StereoSample source = keep * echo + cross * stereo(echo[1], echo[0]);
        onePoleStep(lp, lpCoef, source);
        onePoleStep(hp, hpCoef, lp);
        const StereoSample feedback = tapeSaturate(lp - hp, drive);
        const StereoSample dry = pick(fed, s.in[i], splat(0.0f));
        const StereoSample in = dry * inputScale + feedbackGain * feedback;
        for (int c = 0; c < 2; ++c)
        {
            buffers[c][write[c]] = in[c];
            write[c] = (write[c] + 1) & mask;
        }
        s.out[i] = echo;
    }

    left.delayWrite = write[0];
    right.delayWrite = write[1];
    left.delayTime = time[0];
    right.delayTime = time[1];
    left.delayLpState = lp[0];
    right.delayLpState = lp[1];
    left.delayHpState = hp[0];
    right.delayHpState = hp[1];
    left.delayOut = echo[0];
    right.delayOut = echo[1];
}

} // namespace cdv
