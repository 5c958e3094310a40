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

void SpatialReverb::process(ChannelDSPState& state, const float* dry, float* out, int numChannels)
{
    if (numChannels < 2)
    {
        // Mono: the channel-0 network alone, without the width matrix.
        out[0] = processChannel(state.reverb[0], dry[0]);
        return;
    }
    const float left = processChannel(state.reverb[0], dry[0]);
    const float right = processChannel(state.reverb[1], dry[1]);
    out[0] = left * widthMain + right * widthCross;
    out[1] = right * widthMain + left * widthCross;
}

} // namespace cdv
