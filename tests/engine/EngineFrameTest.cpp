/*
 * Exercises the GuitarEngine frame through process and its getters: constructed defaults, the
 * sample-rate floor, empty blocks, smoothing of mix values and voicing morphs, clamping of gain
 * and preset, the bypass crossfade, non-finite input, mono handling and meters. A typical test
 * prepares an engine, feeds it blocks either directly or through runInBlocks, and then reads the
 * smoothed state back through getters such as getMixSmooth, getActiveVoicing and
 * getControlCountdown. Each test builds its own engines, so no state passes between them;
 * ConstructedState is the one test that never calls prepare.
 */
#include "TestSignals.h"
#include "engine/GuitarEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Column = cdv::VoicingColumn;

using cdv::EngineMeters;
using cdv::EngineParams;
using cdv::GuitarEngine;

namespace
{

// Runs a whole signal through the engine in chunks of the given sizes (cycled).
void runInBlocks(GuitarEngine& e, std::vector<float>& l, std::vector<float>& r,
                 const std::vector<int>& sizes, const EngineParams& p)
{
    // The meters are overwritten by every block and never read here; only the processed buffers
    // matter to callers.
    EngineMeters m;
    size_t pos = 0, k = 0;
    while (pos < l.size())
    {
        // Block sizes cycle through the list, and the last chunk is cut to what remains: 48000
        // samples in chunks of 4096 end with 2944. A zero entry makes an empty call that leaves
        // pos unchanged, while k still moves on to the next size.
        const int n = static_cast<int>(
            std::min<size_t>(static_cast<size_t>(sizes[k % sizes.size()]), l.size() - pos));
        float* ptrs[2] = {l.data() + pos, r.data() + pos};
        e.process(ptrs, 2, n, p, m);
        pos += static_cast<size_t>(n);
        ++k;
    }
}

} // namespace

TEST(EngineFrame, ConstructedState)
{
    GuitarEngine e;
    // Before prepare is ever called, the engine already reports 48 kHz and the first preset.
    EXPECT_EQ(e.getSampleRate(), 48000.0f);
    EXPECT_EQ(e.getActiveVoicing(), cdv::kPresets[0]);
    EXPECT_FALSE(e.isMorphing());
    const cdv::MixValues& mix = e.getMixSmooth();
    EXPECT_EQ(mix.outputGain, 1.0f);
    EXPECT_EQ(mix.reverbMix, 0.0f);
    EXPECT_EQ(mix.delayMix, 0.0f);
    EXPECT_EQ(mix.reverbSwitch, 1.0f);
    EXPECT_EQ(mix.delaySwitch, 1.0f);
    EXPECT_EQ(mix.bypassFade, 0.0f);
    const cdv::Macros& macro = e.getMacroSmooth();
    EXPECT_EQ(macro.quality, 0.25f);
    EXPECT_EQ(macro.leveler, 0.4f);
}

TEST(EngineFrame, SampleRateFloor)
{
    GuitarEngine e;
    // A 4 kHz request is raised to the 8 kHz floor.
    e.prepare(4000.0, 64);
    EXPECT_EQ(e.getSampleRate(), 8000.0f);
}

TEST(EngineFrame, ZeroSampleBlockChangesNothing)
{
    GuitarEngine e;
    e.prepare(48000.0, 512);
    // The meters are pre-filled with values that are easy to recognise, so an empty block that
    // wrote to them would show up.
    EngineMeters m{1.0f, 2.0f, 0.5f, -3.0f, -4.0f};
    float buf[1] = {0.25f};
    float* ptrs[1] = {buf};
    e.process(ptrs, 1, 0, EngineParams{}, m);
    EXPECT_EQ(m.cleanReductionDb, 1.0f);
    EXPECT_EQ(m.outputLevelDb, -4.0f);
    EXPECT_EQ(buf[0], 0.25f);
    // An empty block does not advance the control countdown.
    EXPECT_EQ(e.getControlCountdown(), 0);
}

TEST(EngineFrame, MixSmoothingSettlesToTargetsAtDefaults)
{
    GuitarEngine e;
    e.prepare(48000.0, 512);
    EngineParams p;
    p.reverbMix = 0.25f;
    p.delayMix = 0.15f;
    p.outputGainDb = 6.0f;
    p.preset = 3;
    std::vector<float> l(48000, 0.0f), r(48000, 0.0f);
    runInBlocks(e, l, r, {512}, p);
    const cdv::MixValues& mix = e.getMixSmooth();
    // The preset's trim is converted from dB to linear and multiplied into the output gain target.
    // For example, +6 dB alone gives about 1.995.
    const float trim = std::pow(10.0f, cdv::kPresets[3][Column::trimDb] / 20.0f);
    EXPECT_NEAR(mix.outputGain, std::pow(10.0f, 6.0f / 20.0f) * trim, 1e-4);
    EXPECT_NEAR(mix.reverbMix, 0.25f, 1e-5);
    EXPECT_NEAR(mix.delayMix, 0.15f, 1e-5);
    EXPECT_NEAR(mix.reverbSwitch, 1.0f, 1e-5);
    EXPECT_NEAR(mix.bypassFade, 0.0f, 1e-5);
    EXPECT_NEAR(e.getVoicingTrim(), trim, 1e-6);
}

TEST(EngineFrame, SmoothingHasFifteenMillisecondConstant)
{
    GuitarEngine e;
    e.prepare(48000.0, 512);
    EngineParams p;
    p.reverbMix = 1.0f;
    // 720 samples = 15 ms: the smoothed reverb mix covers 1 - 1/e of the way from 0.
    std::vector<float> l(720, 0.0f), r(720, 0.0f);
    runInBlocks(e, l, r, {720}, p);
    // 1 - 1/e is about 0.632 of the way to the target.
    EXPECT_NEAR(e.getMixSmooth().reverbMix, 1.0f - std::exp(-1.0f), 2e-3);
}

TEST(EngineFrame, OutputGainIsLimitedToItsRange)
{
    const auto render = [](float gainDb)
    {
        GuitarEngine e;
        e.prepare(48000.0, 256);
        EngineParams p;
        p.outputGainDb = gainDb;
        auto l = cdvtest::sine(440.0f, 48000.0f, 9600, 0.1f);
        auto r = l;
        runInBlocks(e, l, r, {256}, p);
        return l;
    };
    // -30 dB gives the same output as -24 dB, and +20 dB the same as +12 dB, which shows limits at
    // -24 and +12 dB. The 0 versus 12 check confirms that the gain acts at all.
    EXPECT_EQ(render(-30.0f), render(-24.0f));
    EXPECT_EQ(render(20.0f), render(12.0f));
    EXPECT_NE(render(0.0f), render(12.0f));
}

TEST(EngineFrame, OutputIsBitIdenticalWhateverTheBlockSize)
{
    EngineParams p;
    p.preset = 5;
    p.ns1 = 0.7f;
    p.quality = 0.8f;
    p.leveler = 0.9f;
    p.aggression = 0.85f;
    const auto input = cdvtest::noise(48000, 0.3f);
    std::vector<float> refL, refR;
    bool first = true;
    // The first size list, {1}, becomes the reference. The last list mixes an empty block and odd
    // lengths. The right channel is reversed so that the two lanes differ and a mix-up between
    // them would show.
    for (const auto& sizes :
         std::vector<std::vector<int>>{{1}, {7}, {32}, {256}, {4096}, {1, 7, 0, 300}})
    {
        GuitarEngine e;
        e.prepare(48000.0, 4096);
        auto l = input;
        auto r = input;
        std::reverse(r.begin(), r.end());
        runInBlocks(e, l, r, sizes, p);
        if (first)
        {
            refL = l;
            refR = r;
            first = false;
            continue;
        }
        EXPECT_EQ(l, refL) << "block sizes starting " << sizes[0];
        EXPECT_EQ(r, refR) << "block sizes starting " << sizes[0];
    }
}

TEST(EngineFrame, OneSampleBlocksTickOncePerThirtyTwo)
{
    GuitarEngine e;
    e.prepare(48000.0, 1);
    EngineParams p;
    EngineMeters m;
    float s = 0.0f;
    float* ptrs[1] = {&s};
    e.process(ptrs, 1, 1, p, m);
    // After one sample the countdown reads 31, so a control tick falls on the first sample and
    // then on every 32nd.
    EXPECT_EQ(e.getControlCountdown(), 31);
    for (int i = 0; i < 31; ++i)
        e.process(ptrs, 1, 1, p, m);
    EXPECT_EQ(e.getControlCountdown(), 0);
}

TEST(EngineFrame, VoicingLoadsAtOnceAfterPrepareThenMorphs)
{
    GuitarEngine e;
    e.prepare(48000.0, 32);
    EngineParams p;
    p.preset = 7;
    EngineMeters m;
    std::vector<float> l(32, 0.0f), r(32, 0.0f);
    float* ptrs[2] = {l.data(), r.data()};
    e.process(ptrs, 2, 32, p, m);
    // The first block after prepare loads the voicing outright rather than morphing towards it.
    EXPECT_EQ(e.getActiveVoicing(), cdv::kPresets[7]);
    EXPECT_FALSE(e.isMorphing());

    p.preset = 3;
    const auto& from = cdv::kPresets[7];
    const auto& to = cdv::kPresets[3];
    const auto col = Column::bell2Db; // -3.5 -> -1.0
    constexpr int kTick = cdv::kSliceLength;
    e.process(ptrs, 2, kTick, p, m);
    EXPECT_TRUE(e.isMorphing());
    EXPECT_EQ(e.getTargetVoicing(), to);
    // Each tick moves a column by a one-pole step with a 45 ms time constant: 32 / 2160 samples
    // gives a step of about 0.0147.
    const float rate = 1.0f - std::exp(-static_cast<float>(kTick) / (0.045f * 48000.0f));
    EXPECT_NEAR(e.getActiveVoicing()[col], from[col] + rate * (to[col] - from[col]), 1e-5);

    // After 45 ms (68 ticks of 32 samples) a column has covered 1 - 1/e of the way.
    for (int t = 1; t < 68; ++t)
        e.process(ptrs, 2, kTick, p, m);
    // 68 ticks are 2176 samples, slightly over 45 ms, so the expectation uses the exact tick
    // count.
    const float covered = (e.getActiveVoicing()[col] - from[col]) / (to[col] - from[col]);
    EXPECT_NEAR(covered, 1.0f - std::exp(-68.0f * kTick / (0.045f * 48000.0f)), 1e-3);
    EXPECT_TRUE(e.isMorphing());

    // The loop is capped at 2000 ticks so a morph that never finished would fail instead of
    // hanging. The morph ends by snapping to the target exactly.
    for (int t = 0; t < 2000 && e.isMorphing(); ++t)
        e.process(ptrs, 2, 32, p, m);
    EXPECT_FALSE(e.isMorphing());
    EXPECT_EQ(e.getActiveVoicing(), to); // snapped exactly
}

TEST(EngineFrame, PresetIndexIsClamped)
{
    // Each pair is a requested index and the index expected after clamping: above the range clamps
    // to 11, and below it to 0.
    for (const auto& c : {std::pair<int, int>{12, 11}, {-1, 0}, {1000, 11}})
    {
        GuitarEngine e;
        e.prepare(44100.0, 64);
        EngineParams p;
        p.preset = c.first;
        EngineMeters m;
        float s[64] = {};
        float* ptrs[1] = {s};
        e.process(ptrs, 1, 64, p, m);
        EXPECT_EQ(e.getActiveVoicing(), cdv::kPresets[c.second]);
    }
}

TEST(EngineFrame, BypassFadesToDryThenLeavesBufferUntouched)
{
    GuitarEngine e;
    e.prepare(48000.0, 256);
    EngineParams p;
    p.outputGainDb = -12.0f;
    EngineMeters m;
    auto input = cdvtest::sine(330.0f, 48000.0f, 256, 0.25f);
    std::vector<float> l, r;
    // Twenty processed blocks at -12 dB make the engine's output clearly differ from the dry input
    // before bypass begins.
    for (int b = 0; b < 20; ++b)
    {
        l = input;
        r = input;
        float* ptrs[2] = {l.data(), r.data()};
        e.process(ptrs, 2, 256, p, m);
    }
    p.bypass = true;
    // 40 blocks are about 213 ms, longer than the roughly 138 ms the crossfade test measures to
    // reach 0.9999, so the fade has finished.
    for (int b = 0; b < 40; ++b)
    {
        l = input;
        r = input;
        float* ptrs[2] = {l.data(), r.data()};
        e.process(ptrs, 2, 256, p, m);
    }
    // Fully bypassed: untouched buffer, meters carry the input level only.
    l = input;
    r = input;
    // A sample far outside the usual range shows that the buffer passes unchanged even where
    // processing would alter it.
    l[10] = 3.0f;
    auto expectedL = l;
    float* ptrs[2] = {l.data(), r.data()};
    e.process(ptrs, 2, 256, p, m);
    EXPECT_EQ(l, expectedL);
    EXPECT_EQ(r, input);
    EXPECT_EQ(e.getMixSmooth().bypassFade, 1.0f);
    double sum = 0.0;
    for (int i = 0; i < 256; ++i)
        sum += double(l[i]) * l[i] + double(r[i]) * r[i];
    // The expected level is the RMS over both channels together, 512 values in all.
    const float level = static_cast<float>(20.0 * std::log10(std::sqrt(sum / 512.0)));
    EXPECT_EQ(m.cleanReductionDb, 0.0f);
    EXPECT_EQ(m.gainReductionDb, 0.0f);
    EXPECT_EQ(m.harmonicsLevel, 0.0f);
    EXPECT_FLOAT_EQ(m.inputLevelDb, level);
    EXPECT_FLOAT_EQ(m.outputLevelDb, level);

    // Leaving bypass starts from a reset engine: the first output sample is mostly the dry input.
    p.bypass = false;
    l = input;
    r = input;
    e.process(ptrs, 2, 256, p, m);
    // The reset brings the countdown back to the start of a slice, so a 256-sample block leaves
    // (32 - 256 % 32) % 32 = 0.
    EXPECT_EQ(e.getControlCountdown(),
              (cdv::kSliceLength - 256 % cdv::kSliceLength) % cdv::kSliceLength);
    // The tolerance is 2 % of the input sample, plus a tiny floor for values near zero.
    EXPECT_NEAR(l[1], input[1], 0.02f * std::fabs(input[1]) + 1e-6f);
    EXPECT_LT(e.getMixSmooth().bypassFade, 1.0f);
}

TEST(EngineFrame, BypassCrossfadeTakesTensOfMilliseconds)
{
    GuitarEngine e;
    e.prepare(48000.0, 48);
    EngineParams p;
    p.bypass = true;
    EngineMeters m;
    std::vector<float> l(48, 0.0f), r(48, 0.0f);
    float* ptrs[2] = {l.data(), r.data()};
    int blocks = 0;
    // The 1000-block cap keeps a fade that never settles from hanging the test.
    while (e.getMixSmooth().bypassFade < 0.9999f && blocks < 1000)
    {
        e.process(ptrs, 2, 48, p, m);
        ++blocks;
    }
    // ln(1e4) x 15 ms = 138 ms to reach 0.9999.
    EXPECT_GT(blocks * 48, 6000);
    // 6000 to 7000 samples at 48 kHz is about 125 to 146 ms.
    EXPECT_LT(blocks * 48, 7000);
}

TEST(EngineFrame, NonFiniteInputNeverReachesTheOutput)
{
    // The same checks run in stereo and in mono.
    for (const int channels : {2, 1})
    {
        GuitarEngine e;
        e.prepare(48000.0, 256);
        EngineParams p;
        p.ns1 = 1.0f;
        p.quality = 1.0f;
        EngineMeters m;
        auto input = cdvtest::sine(220.0f, 48000.0f, 256, 0.3f);
        for (int b = 0; b < 10; ++b)
        {
            auto l = input;
            auto r = input;
            if (b == 3)
            {
                // In block 3 the left lane gets a NaN and the right an infinity; in mono only the
                // NaN reaches the engine.
                l[5] = std::nanf("");
                r[9] = INFINITY;
            }
            float* ptrs[2] = {l.data(), r.data()};
            e.process(ptrs, channels, 256, p, m);
            for (int i = 0; i < 256; ++i)
            {
                ASSERT_TRUE(std::isfinite(l[i])) << channels << " channels, " << b << ":" << i;
                if (channels == 2)
                    ASSERT_TRUE(std::isfinite(r[i])) << b << ":" << i;
            }
            if (b == 3) // the block was reset at its end
                EXPECT_EQ(e.getControlCountdown(), 0);
            if (b == 4) // and the next one carries signal again
                EXPECT_GT(cdvtest::rms(l), 0.01);
            EXPECT_TRUE(std::isfinite(m.inputLevelDb));
            EXPECT_TRUE(std::isfinite(m.outputLevelDb));
        }
    }
}

TEST(EngineFrame, MonoNeverTouchesTheSecondChannel)
{
    // In mono the right lane of the paired stages runs on silence and never reaches the output
    // or the meters: a second buffer handed over anyway (full of NaN) is neither read nor
    // written, and the output and meters match those of a lone buffer.
    EngineParams p;
    p.preset = 10;
    p.quality = 1.0f;
    p.ns1 = 1.0f;
    GuitarEngine alone, withSecond;
    alone.prepare(48000.0, 128);
    withSecond.prepare(48000.0, 128);
    auto a = cdvtest::noise(128 * 40, 0.3f);
    auto b = a;
    // The second buffer is filled with NaN so that any read of it would spread into the output or
    // the meters.
    std::vector<float> second(a.size(), std::nanf(""));
    for (size_t pos = 0; pos < a.size(); pos += 128)
    {
        EngineMeters ma, mb;
        float* one[1] = {a.data() + pos};
        float* two[2] = {b.data() + pos, second.data() + pos};
        alone.process(one, 1, 128, p, ma);
        withSecond.process(two, 1, 128, p, mb);
        for (size_t i = pos; i < pos + 128; ++i)
            ASSERT_EQ(a[i], b[i]) << i;
        ASSERT_EQ(ma.inputLevelDb, mb.inputLevelDb) << pos;
        ASSERT_EQ(ma.outputLevelDb, mb.outputLevelDb) << pos;
        ASSERT_EQ(ma.gainReductionDb, mb.gainReductionDb) << pos;
        ASSERT_EQ(ma.cleanReductionDb, mb.cleanReductionDb) << pos;
        ASSERT_EQ(ma.harmonicsLevel, mb.harmonicsLevel) << pos;
    }
    EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](float v) { return std::isnan(v); }));
    // The right lane was fed silence.
    EXPECT_EQ(withSecond.getCleanup().getState().preEnergy[1], 0.0f);
    EXPECT_EQ(withSecond.getCleanup().getState().dcY1[1], 0.0f);
    EXPECT_EQ(withSecond.getModulation().fastEnvelope()[1], 0.0f);

    // The input meter is the left channel's alone: a steady 0.1 reads -20 dB.
    std::vector<float> steady(128, 0.1f);
    float* ptrs[2] = {steady.data(), second.data()};
    EngineMeters m;
    withSecond.process(ptrs, 1, 128, p, m);
    EXPECT_NEAR(m.inputLevelDb, -20.0f, 1e-3);
}

TEST(EngineFrame, MeterLevelsAreBlockRms)
{
    GuitarEngine e;
    e.prepare(48000.0, 480);
    EngineParams p;
    p.bypass = false;
    EngineMeters m;
    std::vector<float> l(480, 0.1f), r(480, 0.1f);
    float* ptrs[2] = {l.data(), r.data()};
    e.process(ptrs, 2, 480, p, m);
    // A steady 0.1 has an RMS of 0.1, and 20·log10(0.1) = -20 dB.
    EXPECT_NEAR(m.inputLevelDb, -20.0f, 1e-3);
    EXPECT_GE(m.harmonicsLevel, 0.0f);
    EXPECT_LE(m.harmonicsLevel, 1.0f);
}

TEST(EngineFrame, InfiniteInputGivesAFiniteMeterReading)
{
    GuitarEngine e;
    e.prepare(48000.0, 64);
    EngineMeters m;
    for (const bool bypass : {false, true})
    {
        EngineParams p;
        p.bypass = bypass;
        // In bypass the test runs 200 blocks, about 267 ms, so the crossfade completes before the
        // meters are checked.
        for (int b = 0; b < (bypass ? 200 : 1); ++b)
        {
            std::vector<float> l(64, 0.1f), r(64, 0.1f);
            l[7] = INFINITY;
            float* ptrs[2] = {l.data(), r.data()};
            e.process(ptrs, 2, 64, p, m);
        }
        // An infinite sample makes the input meter read a capped 60 dB rather than a non-finite
        // value.
        EXPECT_EQ(m.inputLevelDb, 60.0f) << bypass;
        EXPECT_TRUE(std::isfinite(m.outputLevelDb)) << bypass;
    }
}
