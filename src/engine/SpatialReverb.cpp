#include "SpatialReverb.h"

#include "DelayLine.h"
#include "Voicings.h"

#include <algorithm>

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
    const float longest = ch.longestRead;
    for (int i = 0; i < n; ++i)
    {
        ch.preDelayBuf[static_cast<size_t>(ch.preDelayWrite)] = x[i];
        ch.preDelayWrite = (ch.preDelayWrite + 1) & ch.preDelayMask;

        float d = preDelaySamples;
        if (d > longest)
            d = longest;
        if (d < 1.0f)
            d = 1.0f;
        // Read after the write: the newest tap is this very sample, so d = 1 is one sample late.
        float y = readCubic(ch.preDelayBuf.data(), ch.preDelayMask, ch.preDelayWrite, d);

        y -= onePoleStep(ch.revHpState, ch.revHpCoef, y);
        y = onePoleStep(ch.revLpState, ch.revLpCoef, y);
        in[i] = kCombInputGain * y;
    }
}

void SpatialReverb::processChannel(ReverbNetwork& ch, const float* x, float* out, int n) const
{
    float in[kSliceLength];
    feedCombs(ch, x, in, n);
    for (int i = 0; i < n; ++i)
        out[i] = 0.0f;

    const float feedback = combFeedback;
    const float damp = combDamp;
    const float keep = 1.0f - damp;
    for (int group = 0; group < kNumCombs; group += 4)
    {
        ReverbComb* combs = &ch.combs[static_cast<size_t>(group)];
        for (int i = 0; i < n;)
        {
            int run = n - i;
            for (int k = 0; k < 4; ++k)
                run = std::min(run, combs[k].untilWrap());
            float* __restrict t0 = combs[0].buf.data() + combs[0].pos;
            float* __restrict t1 = combs[1].buf.data() + combs[1].pos;
            float* __restrict t2 = combs[2].buf.data() + combs[2].pos;
            float* __restrict t3 = combs[3].buf.data() + combs[3].pos;
            float d0 = combs[0].dampState;
            float d1 = combs[1].dampState;
            float d2 = combs[2].dampState;
            float d3 = combs[3].dampState;
            for (int j = 0; j < run; ++j)
            {
                const float v = in[i + j];
                // The sum runs over the combs in order, as the sample-by-sample network adds.
                float s = out[i + j];
                s += ReverbComb::step(t0[j], d0, v, feedback, damp, keep);
                s += ReverbComb::step(t1[j], d1, v, feedback, damp, keep);
                s += ReverbComb::step(t2[j], d2, v, feedback, damp, keep);
                s += ReverbComb::step(t3[j], d3, v, feedback, damp, keep);
                out[i + j] = s;
            }
            combs[0].dampState = d0;
            combs[1].dampState = d1;
            combs[2].dampState = d2;
            combs[3].dampState = d3;
            for (int k = 0; k < 4; ++k)
                combs[k].advance(run);
            i += run;
        }
    }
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

    // Comb k of the left network and comb k of the right one side by side in a vector, two
    // such pairs per pass: each lane adds its channel's combs in order.
    StereoSample sum[kSliceLength];
    for (int i = 0; i < n; ++i)
        sum[i] = splat(0.0f);
    const StereoSample feedback = splat(combFeedback);
    const StereoSample damp = splat(combDamp);
    const StereoSample keep = splat(1.0f - combDamp);
    for (int group = 0; group < kNumCombs; group += 2)
    {
        ReverbComb* l = &left.combs[static_cast<size_t>(group)];
        ReverbComb* r = &right.combs[static_cast<size_t>(group)];
        for (int i = 0; i < n;)
        {
            const int run = std::min(
                {n - i, l[0].untilWrap(), l[1].untilWrap(), r[0].untilWrap(), r[1].untilWrap()});
            float* __restrict l0 = l[0].buf.data() + l[0].pos;
            float* __restrict l1 = l[1].buf.data() + l[1].pos;
            float* __restrict r0 = r[0].buf.data() + r[0].pos;
            float* __restrict r1 = r[1].buf.data() + r[1].pos;
            StereoSample d0 = stereo(l[0].dampState, r[0].dampState);
            StereoSample d1 = stereo(l[1].dampState, r[1].dampState);
            for (int j = 0; j < run; ++j)
            {
                const StereoSample v = stereo(inLeft[i + j], inRight[i + j]);
                StereoSample tap0 = stereo(l0[j], r0[j]);
                StereoSample tap1 = stereo(l1[j], r1[j]);
                StereoSample s = sum[i + j];
                s += ReverbComb::step(tap0, d0, v, feedback, damp, keep);
                s += ReverbComb::step(tap1, d1, v, feedback, damp, keep);
                sum[i + j] = s;
                l0[j] = tap0[0];
                r0[j] = tap0[1];
                l1[j] = tap1[0];
                r1[j] = tap1[1];
            }
            l[0].dampState = d0[0];
            r[0].dampState = d0[1];
            l[1].dampState = d1[0];
            r[1].dampState = d1[1];
            for (ReverbComb* comb : {&l[0], &l[1], &r[0], &r[1]})
                comb->advance(run);
            i += run;
        }
    }
    for (int i = 0; i < n; ++i)
    {
        outLeft[i] = sum[i][0];
        outRight[i] = sum[i][1];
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
        for (int i = 0; i < n; ++i)
            s.out[i] = stereo(left[i], 0.0f);
        return;
    }
    float dry[2][kSliceLength];
    for (int i = 0; i < n; ++i)
    {
        dry[0][i] = s.in[i][0];
        dry[1][i] = s.in[i][1];
    }
    float right[kSliceLength];
    const float* dryChannels[2] = {dry[0], dry[1]};
    processStereo(networks[0], networks[1], left, right, dryChannels, n);
    for (int i = 0; i < n; ++i)
        s.out[i] = stereo(left[i] * widthMain + right[i] * widthCross,
                          right[i] * widthMain + left[i] * widthCross);
}

} // namespace cdv
