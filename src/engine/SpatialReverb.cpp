#include "SpatialReverb.h"

#include "ChannelDSPState.h"
#include "DelayLine.h"
#include "Voicings.h"

#include <algorithm>

namespace cdv
{

namespace
{

void sizeAndClear(std::vector<float>& buf, int& len, int samples)
{
    len = std::max(samples, 1);
    buf.assign(static_cast<size_t>(len), 0.0f);
}

} // namespace

void SpatialReverb::prepare(float fs, ChannelDSPState& state)
{
    const float ratio = fs / kReferenceRate;
    for (int c = 0; c < 2; ++c)
    {
        ReverbChannel& ch = state.reverb[c];
        ch.preDelayMask = sizeLine(ch.preDelayBuf, fs, kPreDelayLineSeconds);
        ch.longestRead = static_cast<float>(ch.preDelayMask - 4);
        ch.preDelayWrite = 0;

        const int spread = c == 0 ? 0 : kStereoSpread;
        for (int k = 0; k < kNumCombs; ++k)
        {
            ReverbComb& comb = ch.combs[static_cast<size_t>(k)];
            // Single precision in this order; the lengths must come out the same on every host.
            const float stretched = static_cast<float>(kCombTuning[k] + spread) * kCombStretch;
            sizeAndClear(comb.buf, comb.len, static_cast<int>(ratio * stretched));
            comb.pos = 0;
            comb.dampState = 0.0f;
        }
        for (int k = 0; k < kNumAllpasses; ++k)
        {
            ReverbAllpass& allpass = ch.allpasses[static_cast<size_t>(k)];
            const float tuning = static_cast<float>(kAllpassTuning[k] + spread);
            sizeAndClear(allpass.buf, allpass.len, static_cast<int>(ratio * tuning));
            allpass.pos = 0;
        }
    }
}

void SpatialReverb::clear(ReverbChannel& ch)
{
    std::fill(ch.preDelayBuf.begin(), ch.preDelayBuf.end(), 0.0f);
    ch.preDelayWrite = 0;
    ch.revHpState = 0.0f;
    ch.revLpState = 0.0f;
    ch.reverbOut = 0.0f;
    for (ReverbComb& comb : ch.combs)
    {
        std::fill(comb.buf.begin(), comb.buf.end(), 0.0f);
        comb.pos = 0;
        comb.dampState = 0.0f;
    }
    for (ReverbAllpass& allpass : ch.allpasses)
    {
        std::fill(allpass.buf.begin(), allpass.buf.end(), 0.0f);
        allpass.pos = 0;
    }
}

void SpatialReverb::updateCoefficients(const float* voicing, float fs, ChannelDSPState& state)
{
    const float hp = onePole(voicing[reverbLowCutHz], fs);
    const float lp = onePole(voicing[reverbHighCutHz], fs);
    for (int c = 0; c < 2; ++c)
    {
        state.reverb[c].revHpCoef = hp;
        state.reverb[c].revLpCoef = lp;
    }
}

void SpatialReverb::controlTick(const ControlContext& ctx)
{
    const float* v = ctx.voicing;
    const float size = v[reverbFeedback];
    combFeedback = size < 0.0f ? 0.7f : 0.7f + 0.28f * std::min(size, 1.0f);
    const float damping = v[reverbDamping];
    combDamp = damping < 0.0f ? 0.0f : 0.4f * std::min(damping, 1.0f);
    widthMain = 0.5f + 0.5f * v[reverbWidth];
    widthCross = 0.5f - 0.5f * v[reverbWidth];
    preDelaySamples = std::max(v[preDelayMs] * 0.001f * ctx.fs, 1.0f);
}

void SpatialReverb::processChannel(ReverbChannel& ch, const float* x, float* out, int n) const
{
    float in[kSliceLength];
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
        out[i] = 0.0f;
    }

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

void SpatialReverb::process(ChannelDSPState& state, const float* dry, float* out, int numChannels)
{
    const float* dryChannels[2] = {&dry[0], &dry[1]};
    float* outChannels[2] = {&out[0], &out[1]};
    processSlice(state, dryChannels, outChannels, numChannels, 1);
}

void SpatialReverb::processSlice(ChannelDSPState& state, const float* const* dry, float* const* out,
                                 int numChannels, int n)
{
    if (numChannels < 2)
    {
        // Mono: the channel-0 network alone, without the width matrix.
        processChannel(state.reverb[0], dry[0], out[0], n);
        return;
    }
    float left[kSliceLength];
    float right[kSliceLength];
    processChannel(state.reverb[0], dry[0], left, n);
    processChannel(state.reverb[1], dry[1], right, n);
    for (int i = 0; i < n; ++i)
    {
        out[0][i] = left[i] * widthMain + right[i] * widthCross;
        out[1][i] = right[i] * widthMain + left[i] * widthCross;
    }
}

} // namespace cdv
