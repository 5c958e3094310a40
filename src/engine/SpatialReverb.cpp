#include "SpatialReverb.h"

#include "DelayLine.h"
#include "Voicings.h"

#include <algorithm>
#include <cstring>

namespace cdv
{

void SpatialReverb::prepare(float sampleRate)
{
    fs = sampleRate;
    const float ratio = fs / kReferenceRate;
    for (int c = 0; c < 2; ++c)
    {
        ReverbNetwork& ch = networks[c];
        ch.preDelayMask = sizeLine(ch.preDelayBuf, fs, kPreDelayLineSeconds);
        ch.longestRead = static_cast<float>(ch.preDelayMask - 4);
        ch.preDelayWrite = 0;

        const int spread = c == 0 ? 0 : kStereoSpread;
        for (int k = 0; k < kNumCombs; ++k)
        {
            ReverbComb& comb = ch.combs[static_cast<size_t>(k)];
            // Single precision in this order; the lengths must come out the same on every host.
            const float stretched = static_cast<float>(kCombTuning[k] + spread) * kCombStretch;
            comb.resize(static_cast<int>(ratio * stretched));
            comb.dampState = 0.0f;
        }
        for (int k = 0; k < kNumAllpasses; ++k)
        {
            ReverbAllpass& allpass = ch.allpasses[static_cast<size_t>(k)];
            const float tuning = static_cast<float>(kAllpassTuning[k] + spread);
            allpass.resize(static_cast<int>(ratio * tuning));
        }
    }
}

void SpatialReverb::reset()
{
    clear(networks[0]);
    clear(networks[1]);
}

void SpatialReverb::clear(ReverbNetwork& ch)
{
    std::fill(ch.preDelayBuf.begin(), ch.preDelayBuf.end(), 0.0f);
    ch.preDelayWrite = 0;
    ch.revHpState = 0.0f;
    ch.revLpState = 0.0f;
    ch.reverbOut = 0.0f;
    for (ReverbComb& comb : ch.combs)
    {
        comb.clear();
        comb.dampState = 0.0f;
    }
    for (ReverbAllpass& allpass : ch.allpasses)
        allpass.clear();
}

void SpatialReverb::setVoicing(const VoicingRow& voicing)
{
    const float hp = onePole(voicing[VoicingColumn::reverbLowCutHz], fs);
    const float lp = onePole(voicing[VoicingColumn::reverbHighCutHz], fs);
    for (int c = 0; c < 2; ++c)
    {
        networks[c].revHpCoef = hp;
        networks[c].revLpCoef = lp;
    }
}

void SpatialReverb::controlTick(const ControlContext& ctx)
{
    const VoicingRow& v = *ctx.voicing;
    const float size = v[VoicingColumn::reverbFeedback];
    combFeedback = size < 0.0f ? 0.7f : 0.7f + 0.28f * std::min(size, 1.0f);
    const float damping = v[VoicingColumn::reverbDamping];
    combDamp = damping < 0.0f ? 0.0f : 0.4f * std::min(damping, 1.0f);
    widthMain = 0.5f + 0.5f * v[VoicingColumn::reverbWidth];
    widthCross = 0.5f - 0.5f * v[VoicingColumn::reverbWidth];
    preDelaySamples = std::max(v[VoicingColumn::preDelayMs] * 0.001f * ctx.fs, 1.0f);
}

void SpatialReverb::feedCombs(ReverbNetwork& ch, const float* x, float* in, int n) const
{
    const int mask = ch.preDelayMask;
    float* line = ch.preDelayBuf.data();
    const int written = ch.preDelayWrite;
    float d = preDelaySamples;
    if (d > ch.longestRead)
        d = ch.longestRead;
    if (d < 1.0f)
        d = 1.0f;
    // The pre-delay is fixed over the slice, so every sample reads the same four taps relative
    // to its own write: with the slice written first, the reads of neighbouring samples are
    // neighbours in the line and run four samples to a vector. A read reaches back at most
    // whole + 3 samples, so as long as that stays clear of the slice's own writes wrapped
    // round the line, every tap holds what it held when the sample-by-sample network read it.
    const int whole = static_cast<int>(d);
    float y[kSliceLength];
    if (whole + 3 + kSliceLength < mask)
    {
        // The writes and the window's copy in one or two runs each, split where the line wraps.
        const int untilWrap = std::min(n, mask + 1 - written);
        std::memcpy(line + written, x, sizeof(float) * static_cast<size_t>(untilWrap));
        std::memcpy(line, x + untilWrap, sizeof(float) * static_cast<size_t>(n - untilWrap));
        // Read after the write: the newest tap is this very sample, so d = 1 is one sample late.
        // Tap k of sample i is window[i + 3 - k].
        const int start = (written + 1 - whole - 3) & mask;
        const int padded = (n + 3) & ~3;
        const int length = padded + 3;
        float window[kSliceLength + 3];
        const int beforeWrap = std::min(length, mask + 1 - start);
        std::memcpy(window, line + start, sizeof(float) * static_cast<size_t>(beforeWrap));
        std::memcpy(window + beforeWrap, line,
                    sizeof(float) * static_cast<size_t>(length - beforeWrap));
        const StereoSample fraction = splat(d - static_cast<float>(whole));
        for (int i = 0; i < padded; i += 4)
        {
            StereoSample taps[4];
            for (int k = 0; k < 4; ++k)
                std::memcpy(&taps[k], window + i + 3 - k, sizeof(StereoSample));
            const StereoSample r = catmullRom(taps[0], taps[1], taps[2], taps[3], fraction);
            std::memcpy(y + i, &r, sizeof r); // past n: padding nobody reads
        }
        ch.preDelayWrite = (written + n) & mask;
    }
    else
    {
        int w = written;
        for (int i = 0; i < n; ++i)
        {
            line[w] = x[i];
            w = (w + 1) & mask;
            y[i] = readCubic(line, mask, w, d);
        }
        ch.preDelayWrite = w;
    }

    float hp = ch.revHpState;
    float lp = ch.revLpState;
    const float hpCoef = ch.revHpCoef;
    const float lpCoef = ch.revLpCoef;
    for (int i = 0; i < n; ++i)
    {
        float v = y[i];
        v -= onePoleStep(hp, hpCoef, v);
        v = onePoleStep(lp, lpCoef, v);
        in[i] = kCombInputGain * v;
    }
    ch.revHpState = hp;
    ch.revLpState = lp;
}

// Four combs side by side over n samples: lane k is comb k. With one input (kInputs 1) all
// four are fed input[0] and add their outputs to out[0], comb after comb; with two, lanes 0 and
// 2 belong to the first channel (input[0], out[0]) and lanes 1 and 3 to the second. A comb's
// output is the sample written a line length ago, and every line is longer than a slice, so
// the slice's reads never meet its writes: four samples of each line load as a vector, turn
// into four samples of the four combs, run the damping one sample after another, and turn back
// to be stored. Every sample meets the arithmetic of the sample-by-sample network, and each
// channel's outputs are added in comb order.
template <int kInputs>
static void runCombs(ReverbComb* const* combs, const float* const* input, float* const* out, int n,
                     StereoSample feedback, StereoSample damp, StereoSample keep)
{
    StereoSample damped = {combs[0]->dampState, combs[1]->dampState, combs[2]->dampState,
                           combs[3]->dampState};
    float* __restrict out0 = out[0];
    float* __restrict out1 = out[kInputs - 1];
    const auto inputOf = [&](int i)
    {
        return kInputs == 1 ? splat(input[0][i])
                            : StereoSample{input[0][i], input[1][i], input[0][i], input[1][i]};
    };
    for (int i = 0; i < n;)
    {
        int run = n - i;
        for (int k = 0; k < 4; ++k)
            run = std::min(run, combs[k]->untilWrap());
        float* __restrict t0 = &combs[0]->tap();
        float* __restrict t1 = &combs[1]->tap();
        float* __restrict t2 = &combs[2]->tap();
        float* __restrict t3 = &combs[3]->tap();
        int j = 0;
        for (; j + 4 <= run; j += 4)
        {
            // Four samples of each comb's output.
            StereoSample a = loadFour(t0 + j);
            StereoSample b = loadFour(t1 + j);
            StereoSample c = loadFour(t2 + j);
            StereoSample d = loadFour(t3 + j);
            if (kInputs == 1)
                storeFour(out0 + i + j, (((loadFour(out0 + i + j) + a) + b) + c) + d);
            else
            {
                storeFour(out0 + i + j, (loadFour(out0 + i + j) + a) + c);
                storeFour(out1 + i + j, (loadFour(out1 + i + j) + b) + d);
            }
            // Now a to d are samples j to j + 3, lane k comb k.
            transpose(a, b, c, d);
            ReverbComb::step(a, damped, inputOf(i + j), feedback, damp, keep);
            ReverbComb::step(b, damped, inputOf(i + j + 1), feedback, damp, keep);
            ReverbComb::step(c, damped, inputOf(i + j + 2), feedback, damp, keep);
            ReverbComb::step(d, damped, inputOf(i + j + 3), feedback, damp, keep);
            transpose(a, b, c, d);
            storeFour(t0 + j, a);
            storeFour(t1 + j, b);
            storeFour(t2 + j, c);
            storeFour(t3 + j, d);
        }
        for (; j < run; ++j)
        {
            StereoSample tap = {t0[j], t1[j], t2[j], t3[j]};
            if (kInputs == 1)
                out0[i + j] = (((out0[i + j] + tap[0]) + tap[1]) + tap[2]) + tap[3];
            else
            {
                out0[i + j] = (out0[i + j] + tap[0]) + tap[2];
                out1[i + j] = (out1[i + j] + tap[1]) + tap[3];
            }
            ReverbComb::step(tap, damped, inputOf(i + j), feedback, damp, keep);
            t0[j] = tap[0];
            t1[j] = tap[1];
            t2[j] = tap[2];
            t3[j] = tap[3];
        }
        for (int k = 0; k < 4; ++k)
            combs[k]->advance(run);
        i += run;
    }
    for (int k = 0; k < 4; ++k)
        combs[k]->dampState = damped[k];
}

void SpatialReverb::processChannel(ReverbNetwork& ch, const float* x, float* out, int n) const
{
    float in[kSliceLength];
    feedCombs(ch, x, in, n);
    for (int i = 0; i < n; ++i)
        out[i] = 0.0f;
    ReverbComb* combs[kNumCombs];
    for (int k = 0; k < kNumCombs; ++k)
        combs[k] = &ch.combs[static_cast<size_t>(k)];
    const StereoSample feedback = splat(combFeedback);
    const StereoSample damp = splat(combDamp);
    const StereoSample keep = splat(1.0f - combDamp);
    const float* input[1] = {in};
    float* sum[1] = {out};
    // The groups in order, so the sum runs over the combs in order, as the sample-by-sample
    // network adds.
    for (int group = 0; group < kNumCombs; group += 4)
        runCombs<1>(combs + group, input, sum, n, feedback, damp, keep);
    for (ReverbAllpass& allpass : ch.allpasses)
        allpass.processSlice(out, n);
    ch.reverbOut = out[n - 1];
}

void SpatialReverb::processStereo(ReverbNetwork& left, ReverbNetwork& right, float* outLeft,
                                  float* outRight, const float* const* dry, int n) const
{
    float inLeft[kSliceLength];
    float inRight[kSliceLength];
    feedCombs(left, dry[0], inLeft, n);
    feedCombs(right, dry[1], inRight, n);

    ReverbComb* combsLeft[kNumCombs];
    ReverbComb* combsRight[kNumCombs];
    for (int k = 0; k < kNumCombs; ++k)
    {
        combsLeft[k] = &left.combs[static_cast<size_t>(k)];
        combsRight[k] = &right.combs[static_cast<size_t>(k)];
    }
    for (int i = 0; i < n; ++i)
        outLeft[i] = outRight[i] = 0.0f;

    // Combs k and k + 1 of both networks side by side: left k, right k, left k + 1, right k + 1.
    const StereoSample feedback = splat(combFeedback);
    const StereoSample damp = splat(combDamp);
    const StereoSample keep = splat(1.0f - combDamp);
    const float* input[2] = {inLeft, inRight};
    float* sums[2] = {outLeft, outRight};
    // The pairs in order, so each channel adds its combs in order, as the sample-by-sample
    // network does.
    for (int k = 0; k < kNumCombs; k += 2)
    {
        ReverbComb* combs[4] = {combsLeft[k], combsRight[k], combsLeft[k + 1], combsRight[k + 1]};
        runCombs<2>(combs, input, sums, n, feedback, damp, keep);
    }
    for (ReverbAllpass& allpass : left.allpasses)
        allpass.processSlice(outLeft, n);
    for (ReverbAllpass& allpass : right.allpasses)
        allpass.processSlice(outRight, n);
    left.reverbOut = outLeft[n - 1];
    right.reverbOut = outRight[n - 1];
}

void SpatialReverb::processSlice(const StageSlice& s)
{
    // The networks run a channel at a time over plain arrays (the allpasses in place).
    const int n = s.length;
    float left[kSliceLength];
    if (s.numChannels < 2)
    {
        // Mono: the channel-0 network alone, without the width matrix.
        float mono[kSliceLength] = {};
        for (int i = 0; i < n; ++i)
            mono[i] = s.in[i][0];
        processChannel(networks[0], mono, left, n);
        toFirstLanes(left, s.out, n);
        return;
    }
    // Two channels come apart and back together four samples at a time, by transposes.
    const int whole = n & ~3;
    alignas(16) float dry[2][kSliceLength];
    for (int i = 0; i < whole; i += 4)
    {
        StereoSample a = s.in[i];
        StereoSample b = s.in[i + 1];
        StereoSample c = s.in[i + 2];
        StereoSample d = s.in[i + 3];
        transpose(a, b, c, d);
        storeFour(dry[0] + i, a);
        storeFour(dry[1] + i, b);
    }
    for (int i = whole; i < n; ++i)
    {
        dry[0][i] = s.in[i][0];
        dry[1][i] = s.in[i][1];
    }
    alignas(16) float right[kSliceLength];
    const float* dryChannels[2] = {dry[0], dry[1]};
    processStereo(networks[0], networks[1], left, right, dryChannels, n);
    const StereoSample silence = splat(0.0f);
    for (int i = 0; i < whole; i += 4)
    {
        const StereoSample l = loadFour(left + i);
        const StereoSample r = loadFour(right + i);
        const StereoSample outLeft = l * widthMain + r * widthCross;
        const StereoSample outRight = r * widthMain + l * widthCross;
        const StereoSample low = interleave<0, 4, 1, 5>(outLeft, outRight);
        const StereoSample high = interleave<2, 6, 3, 7>(outLeft, outRight);
        s.out[i] = interleave<0, 1, 4, 4>(low, silence);
        s.out[i + 1] = interleave<2, 3, 4, 4>(low, silence);
        s.out[i + 2] = interleave<0, 1, 4, 4>(high, silence);
        s.out[i + 3] = interleave<2, 3, 4, 4>(high, silence);
    }
    for (int i = whole; i < n; ++i)
        s.out[i] = stereo(left[i] * widthMain + right[i] * widthCross,
                          right[i] * widthMain + left[i] * widthCross);
}

} // namespace cdv
