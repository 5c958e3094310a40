#include "engine/LevelerCompressor.h"
#include "StageRig.h"
#include "TestSignals.h"
#include "engine/GuitarEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// A gate threshold no level reaches: the guitar never counts as playing, so the leveler
// holds still and the compressor can be measured alone.
constexpr float kNeverPlaying = 1e9f;
constexpr float kGate = 0.001f;

struct LevelerRig : cdvtest::StageRig
{
    LevelerRig(const cdv::VoicingRow& r, float levelerMacro, float gateThreshold)
        : StageRig(r), gate(gateThreshold)
    {
        leveler = levelerMacro;
        stage.prepare(fs);
        stage.reset();
    }

    void step(float* v, int numChannels)
    {
        if (tickDue())
            stage.controlTick(context(), gate);
        const cdv::StereoSample y = cdvtest::runSample(
            stage, cdv::stereo(v[0], numChannels > 1 ? v[1] : 0.0f), numChannels);
        for (int c = 0; c < numChannels; ++c)
            v[c] = y[c];
    }

    // Runs a mono signal and returns the output.
    std::vector<float> run(const std::vector<float>& input)
    {
        std::vector<float> out(input);
        for (float& x : out)
            step(&x, 1);
        return out;
    }

    cdv::LevelerCompressor stage;
    float gate;
};

} // namespace

TEST(LevelerCompressor, SoftKneeFigures)
{
    // Voicing 0 at full macro: R = 5, Th = (-2 - 16) + 4 + 6 = -8 dB. A steady level L dB
    // above Th is reduced by 0.8 L outside the 6 dB knee and by 0.8 (L + 3)^2 / 12 inside.
    struct Case
    {
        float overDb;
        float reductionDb;
    };
    for (const Case& c : {Case{6.0f, 4.8f}, Case{0.0f, 0.6f}, Case{10.0f, 8.0f}, Case{-1.5f, 0.15f},
                          Case{-3.0f, 0.0f}, Case{-12.0f, 0.0f}})
    {
        LevelerRig rig(cdv::kPresets[0], 1.0f, kNeverPlaying);
        const float level = std::pow(10.0f, (-8.0f + c.overDb) / 20.0f);
        const auto out = rig.run(std::vector<float>(9600, level));
        EXPECT_EQ(rig.stage.compressorRatio(), 5.0f);
        EXPECT_FLOAT_EQ(rig.stage.compressorThresholdDb(), -8.0f);
        EXPECT_NEAR(rig.stage.currentReductionDb(), c.reductionDb, 2e-3f) << c.overDb;
        EXPECT_NEAR(20.0f * std::log10(out.back() / level), -c.reductionDb, 3e-3f) << c.overDb;
        EXPECT_EQ(rig.stage.levelerGainDb(), 0.0f);
    }
}

TEST(LevelerCompressor, MacroAtZeroReleasesToUnity)
{
    LevelerRig rig(cdv::kPresets[0], 1.0f, kGate);
    const auto loud = cdvtest::noise(48000, 0.9f);
    rig.run(loud);
    ASSERT_LT(rig.stage.levelerGainDb(), -1.0f); // the leveler cut the loud guitar
    ASSERT_GT(rig.stage.currentReductionDb(), 1.0f);

    rig.leveler = 0.0f;
    const auto out = rig.run(loud);
    EXPECT_EQ(rig.stage.compressorRatio(), 1.0f);
    EXPECT_NEAR(rig.stage.levelerGainDb(), 0.0f, 1e-4f);
    rig.stage.beginBlock();
    rig.run(std::vector<float>(loud.begin(), loud.begin() + 480));
    EXPECT_LT(rig.stage.blockMaxReductionDb(), 1e-4f);
    // Unity within the resolution of the single-precision gain smoother.
    EXPECT_NEAR(out.back(), loud.back(), 3e-5f * std::fabs(loud.back()));

    // Through the engine: the meter reads no reduction once the macro has settled at 0.
    cdv::GuitarEngine e;
    e.prepare(48000.0, 512);
    cdv::EngineParams p;
    p.leveler = 0.0f;
    cdv::EngineMeters m;
    auto l = cdvtest::noise(512 * 300, 0.9f);
    auto r = l;
    for (size_t pos = 0; pos < l.size(); pos += 512)
    {
        float* ptrs[2] = {l.data() + pos, r.data() + pos};
        e.process(ptrs, 2, 512, p, m);
    }
    EXPECT_LT(m.gainReductionDb, 1e-4f);
}

TEST(LevelerCompressor, BothChannelsAlwaysGetTheSameGain)
{
    const auto loud = cdvtest::noise(48000, 0.9f);
    std::vector<float> quiet(loud.size());
    for (size_t n = 0; n < loud.size(); ++n)
        quiet[n] = loud[n] * 0.0625f; // a power of two: scaling is exact

    LevelerRig linked(cdv::kPresets[3], 1.0f, kGate);
    std::vector<float> outQuietLinked(loud.size());
    for (size_t n = 0; n < loud.size(); ++n)
    {
        float v[2] = {loud[n], quiet[n]};
        linked.step(v, 2);
        ASSERT_EQ(v[1], v[0] * 0.0625f) << n;
        outQuietLinked[n] = v[1];
    }

    // Alone, the quiet channel would be turned down far less (or lifted).
    LevelerRig alone(cdv::kPresets[3], 1.0f, kGate);
    const auto outQuietAlone = alone.run(quiet);
    EXPECT_LT(cdvtest::rms(outQuietLinked, 24000), 0.5 * cdvtest::rms(outQuietAlone, 24000));
}

TEST(LevelerCompressor, LevelerOnlyMovesWhilePlaying)
{
    // A quiet guitar (about -40 dB) far below voicing 0's target: the leveler lifts it.
    LevelerRig rig(cdv::kPresets[0], 1.0f, kGate);
    rig.run(cdvtest::noise(24000, 0.017f));
    const float liftedBy = rig.stage.levelerGainDb();
    const float averageWhilePlaying = rig.stage.averageLevelDb();
    EXPECT_GT(liftedBy, 1.0f);
    EXPECT_LT(liftedBy, 12.0f);
    EXPECT_GT(averageWhilePlaying, -24.0f - 20.0f);
    EXPECT_LT(averageWhilePlaying, -24.0f); // moved from -24 toward the -40 dB level

    // In the pause: once the level has fallen below 1.5 x the gate threshold, nothing moves.
    rig.run(std::vector<float>(96000, 0.0f));
    const float gainInPause = rig.stage.levelerGainDb();
    const float averageInPause = rig.stage.averageLevelDb();
    rig.run(std::vector<float>(192000, 0.0f));
    EXPECT_EQ(rig.stage.levelerGainDb(), gainInPause);
    EXPECT_EQ(rig.stage.averageLevelDb(), averageInPause);
    EXPECT_LE(gainInPause, 12.0f);
}
