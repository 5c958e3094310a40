/*
 * Drives the whole GuitarEngine through block-sized process calls and checks the spatial effects
 * from outside. It checks that the echo time glides to a new host tempo and that reverb and delay
 * tails survive a preset change. It also checks that a switched-off effect's tail fades and is
 * then cleared, and that output stays finite and non-silent at every listed rate, in stereo and
 * mono. runBlocks is the shared driver, and the tests read the engine's reverb networks and delay
 * lines through its getters between blocks.
 */
#include "TestSignals.h"
#include "engine/GuitarEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using cdv::EngineMeters;
using cdv::EngineParams;
using cdv::GuitarEngine;

namespace
{

// Feeds `input` (or silence when empty) to both channels in 32-sample blocks, calling
// `afterBlock` after each one.
template <typename F>
void runBlocks(GuitarEngine& e, const EngineParams& p, int numSamples,
               const std::vector<float>& input, F afterBlock, int numChannels = 2)
{
    // process writes the meters, but nothing here reads them, so a fresh set per call is enough.
    EngineMeters m;
    std::vector<float> l(32), r(32);
    for (int pos = 0; pos < numSamples; pos += 32)
    {
        // The last block may be short: 2646 samples (60 ms at 44.1 kHz) give 82 full blocks and
        // one of 22.
        const int n = std::min(32, numSamples - pos);
        for (int i = 0; i < n; ++i)
        {
            const size_t k = static_cast<size_t>(pos + i);
            // Samples past the end of input are silence, and so is every sample when input is
            // empty.
            l[static_cast<size_t>(i)] = k < input.size() ? input[k] : 0.0f;
            // The right lane gets the negated input, so the two channels carry differing signals
            // unless the input is silent.
            r[static_cast<size_t>(i)] = k < input.size() ? -input[k] : 0.0f;
        }
        float* ptrs[2] = {l.data(), r.data()};
        // With numChannels 1 the right buffer is still passed, but only the left lane is asked
        // for.
        e.process(ptrs, numChannels, n, p, m);
        // The callback gets the same buffers process was handed, which the tests read as the
        // block's output; only the first n entries belong to this block.
        afterBlock(l, r, n);
    }
}

void run(GuitarEngine& e, const EngineParams& p, int numSamples,
         const std::vector<float>& input = {})
{
    runBlocks(e, p, numSamples, input, [](const auto&, const auto&, int) {});
}

bool anyNonZero(const std::vector<float>& v)
{
    return std::any_of(v.begin(), v.end(), [](float x) { return x != 0.0f; });
}

// Ringing means a non-zero sample is left in any comb buffer or in the pre-delay buffer; the
// allpasses are not checked.
bool reverbRinging(const cdv::ReverbNetwork& r)
{
    for (const auto& c : r.combs)
        if (anyNonZero(c.buf))
            return true;
    return anyNonZero(r.preDelayBuf);
}

} // namespace

TEST(SpatialChain, HostTempoChangeGlidesTheEchoTime)
{
    GuitarEngine e;
    e.prepare(48000.0, 32);
    EngineParams p; // preset 0: left echo half a beat
    // Half a second of noise at the default tempo sets up the echo: 12000 samples is 250 ms, half
    // of a 500 ms beat.
    run(e, p, 24000, cdvtest::noise(24000, 0.3f));
    ASSERT_EQ(e.getTapeDelay().getLine(0).delayTime, 12000.0f);

    // At 60 bpm half a beat is 1 s, so the target becomes 24000 samples.
    p.bpm = 60.0;
    float previous = 12000.0f;
    int elapsed = 0;
    float at70ms = 0.0f;
    runBlocks(e, p, 48000, {},
              [&](const auto&, const auto&, int n)
              {
                  const float t = e.getTapeDelay().getLine(0).delayTime;
                  // A tape speed change: small steps, never a jump to the new time.
                  EXPECT_GE(t, previous);
                  // A 32-sample block may move the time by less than 128 samples, which is under 4
                  // samples per sample.
                  EXPECT_LT(t - previous, 32.0f * 4.0f);
                  previous = t;
                  elapsed += n;
                  // 3360 samples is 70 ms at 48 kHz, the end of block 105.
                  if (elapsed == 3360)
                      at70ms = t;
              });
    // Covering 1 - 1/e of the 12000-sample distance by 70 ms (about 19585 samples) matches a
    // one-pole glide with a 70 ms time constant.
    EXPECT_NEAR((at70ms - 12000.0f) / 12000.0f, 1.0f - std::exp(-1.0f), 5e-3);
    // The single-precision glide settles where its step drops below the float resolution of
    // the time, a few samples short of the target at this length.
    EXPECT_NEAR(previous, 24000.0f, 4.0f);
}

TEST(SpatialChain, PresetChangeKeepsTheTailsRinging)
{
    GuitarEngine e;
    e.prepare(48000.0, 32);
    EngineParams p;
    p.reverbMix = 0.5f;
    p.delayMix = 0.5f;
    // 300 ms of noise fills the reverb and delay lines before the preset changes.
    run(e, p, 14400, cdvtest::noise(14400, 0.3f));

    p.preset = 5;
    std::vector<float> tail;
    runBlocks(e, p, 9600, {},
              [&](const auto& l, const auto&, int n)
              { tail.insert(tail.end(), l.begin(), l.begin() + n); });
    // 200 ms later the switch may still be morphing; otherwise the voicing must already be preset
    // 5's.
    EXPECT_TRUE(e.isMorphing() || e.getActiveVoicing() == cdv::kPresets[5]);
    EXPECT_TRUE(e.isReverbActive());
    EXPECT_TRUE(e.isDelayActive());
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE(reverbRinging(e.getReverb().getNetwork(c))) << c;
        EXPECT_TRUE(anyNonZero(e.getTapeDelay().getLine(c).delayBuf)) << c;
    }
    // Silent input, yet the room and the echoes are still heard.
    EXPECT_GT(cdvtest::rms(tail, 4800), 1e-3);
}

TEST(SpatialChain, SwitchingAnEffectOffLetsItsTailFadeThenClearsIt)
{
    for (const bool reverbCase : {true, false})
    {
        SCOPED_TRACE(reverbCase ? "reverb" : "delay");
        GuitarEngine e;
        e.prepare(48000.0, 32);
        EngineParams p;
        p.reverbMix = 0.5f;
        p.delayMix = 0.5f;
        run(e, p, 14400, cdvtest::noise(14400, 0.3f));

        // Both lambdas pick the reverb or the delay for this pass, so one body tests each effect.
        const auto active = [&] { return reverbCase ? e.isReverbActive() : e.isDelayActive(); };
        const auto ringing = [&]
        {
            bool any = false;
            for (int c = 0; c < 2; ++c)
                any = any || (reverbCase ? reverbRinging(e.getReverb().getNetwork(c))
                                         : anyNonZero(e.getTapeDelay().getLine(c).delayBuf));
            return any;
        };

        // Off for 20 ms and on again: the gain never fell to 1e-4, so nothing is cleared.
        (reverbCase ? p.reverbOn : p.delayOn) = false;
        // 960 samples is 20 ms at 48 kHz.
        run(e, p, 960);
        (reverbCase ? p.reverbOn : p.delayOn) = true;
        run(e, p, 4800);
        EXPECT_TRUE(active());
        EXPECT_TRUE(ringing());

        // Off for good: the tail keeps running while its gain fades (ln(0.5 / 1e-4) x 15 ms).
        (reverbCase ? p.reverbOn : p.delayOn) = false;
        // Stays -1 until the first block after which the effect reports inactive.
        int inactiveAfter = -1;
        int elapsed = 0;
        runBlocks(e, p, 14400, {},
                  [&](const auto&, const auto&, int n)
                  {
                      elapsed += n;
                      if (inactiveAfter < 0 && !active())
                          inactiveAfter = elapsed;
                      if (elapsed == 2400)
                          EXPECT_TRUE(ringing()); // 50 ms in: still fading, not cleared
                  });
        // ln(0.5 / 1e-4) x 15 ms is about 128 ms, roughly 6130 samples; the window brackets that
        // at block granularity.
        EXPECT_GT(inactiveAfter, 5800);
        EXPECT_LT(inactiveAfter, 6500);
        // By 300 ms the tail has been cleared, not just faded.
        EXPECT_FALSE(ringing());
        if (!reverbCase)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(e.getTapeDelay().getLine(c).delayTime, 0.0f);

        // On again: it starts from silence, the old tail never comes back.
        (reverbCase ? p.reverbOn : p.delayOn) = true;
        // The largest wet output of either channel is sampled at each block end after re-enabling
        // with silent input; anything above 1e-6 would be the old tail.
        float loudest = 0.0f;
        runBlocks(e, p, 4800, {},
                  [&](const auto&, const auto&, int)
                  {
                      for (int c = 0; c < 2; ++c)
                      {
                          const float wet = reverbCase ? e.getReverb().getNetwork(c).reverbOut
                                                       : e.getTapeDelay().getLine(c).delayOut;
                          loudest = std::max(loudest, std::fabs(wet));
                      }
                  });
        EXPECT_TRUE(active());
        EXPECT_LT(loudest, 1e-6f);
    }
}

TEST(SpatialChain, RunsAtEveryRateFromEightToOneHundredNinetyTwoKilohertz)
{
    // 4000 Hz is in the list although below 8 kHz; the engine runs that case at its 8 kHz floor.
    for (const double rate :
         {4000.0, 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        for (const int numChannels : {2, 1})
        {
            GuitarEngine e;
            e.prepare(rate, 32);
            EngineParams p;
            p.reverbMix = 1.0f;
            p.delayMix = 1.0f;
            p.quality = 1.0f;
            p.ns1 = 0.6f;
            // 60 ms of input per preset, at no less than 8 kHz: 480 samples at 4 and 8 kHz, 2646
            // at 44.1 kHz.
            const int perPreset = static_cast<int>(std::max(rate, 8000.0) * 0.06);
            const auto input = cdvtest::noise(perPreset, 0.5f);
            bool finite = true;
            double energy = 0.0;
            for (int preset = 0; preset < cdv::kNumPresets; ++preset)
            {
                p.preset = preset;
                runBlocks(
                    e, p, perPreset, input,
                    [&](const auto& l, const auto& r, int n)
                    {
                        for (int i = 0; i < n; ++i)
                        {
                            const float a = l[static_cast<size_t>(i)];
                            // In mono only the left lane is output, so the right lane is left out
                            // of the checks.
                            const float b = numChannels == 2 ? r[static_cast<size_t>(i)] : 0.0f;
                            finite = finite && std::isfinite(a) && std::isfinite(b);
                            // Summed in double so that small late samples still count against a
                            // large total.
                            energy += double(a) * a + double(b) * b;
                        }
                    },
                    numChannels);
            }
            EXPECT_TRUE(finite) << rate << " Hz, " << numChannels << " ch";
            EXPECT_GT(energy, 0.0) << rate;
            // After the last preset, channel 0's reverb output and delay buffer must still hold
            // sound.
            EXPECT_NE(e.getReverb().getNetwork(0).reverbOut, 0.0f) << rate;
            EXPECT_TRUE(anyNonZero(e.getTapeDelay().getLine(0).delayBuf)) << rate;
        }
    }
}
