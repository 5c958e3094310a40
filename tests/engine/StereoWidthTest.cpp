/*
 * Checks StereoWidth driven by preset 3's voicing, with quality as the varied control. WidthRig
 * prepares, resets and runs one control tick at construction, so the width stays fixed while
 * samples run. The tests check that the channel sum passes unchanged, and that a mono source gains
 * a side signal proportional to quality. They also check that lows get much less of that side
 * signal than mids.
 */
#include "engine/StereoWidth.h"
#include "StageRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

struct WidthRig : cdvtest::StageRig
{
    // quality is set before the tick, so the width derives from it.
    WidthRig(float q) : StageRig(cdv::kPresets[3])
    {
        quality = q;
        stage.prepare(fs);
        stage.reset();
        stage.controlTick(context());
    }

    // Side signal of a mono source copied to both channels.
    std::vector<float> sideOfMono(const std::vector<float>& mono)
    {
        std::vector<float> side;
        for (float x : mono)
        {
            const cdv::StereoSample y = cdvtest::runSample(stage, cdv::stereo(x, x));
            // Side is half the channel difference; a mono source has none going in.
            side.push_back((y[0] - y[1]) / 2.0f);
        }
        return side;
    }

    cdv::StereoWidth stage;
};

} // namespace

TEST(StereoWidth, KeepsTheSumOfTheChannels)
{
    WidthRig rig(1.0f);
    ASSERT_GT(rig.stage.getWidth(), 0.3f);
    const auto left = cdvtest::noise(48000, 0.7f, 1u);
    const auto right = cdvtest::noise(48000, 0.7f, 2u);
    for (size_t n = 0; n < left.size(); ++n)
    {
        const cdv::StereoSample y = cdvtest::runSample(rig.stage, cdv::stereo(left[n], right[n]));
        // Widening moves only the difference: the sum matches within 1e-6 at every sample.
        ASSERT_NEAR(y[0] + y[1], left[n] + right[n], 1e-6f) << n;
    }
}

TEST(StereoWidth, WidensAMonoSourceAsQualityRises)
{
    const auto mono = cdvtest::noise(48000, 0.5f);
    // At quality 0 the side is exactly zero.
    EXPECT_EQ(cdvtest::rms(WidthRig(0.0f).sideOfMono(mono)), 0.0);
    const double half = cdvtest::rms(WidthRig(0.5f).sideOfMono(mono));
    const double full = cdvtest::rms(WidthRig(1.0f).sideOfMono(mono));
    EXPECT_GT(half, 0.01);
    EXPECT_NEAR(full / half, 2.0, 1e-3); // the added side is proportional to the width

    // The lows stay centred.
    const float fs = 48000.0f;
    // 96000 samples is 2 s, so toneAmplitude's final second comes after the filters settle.
    const double bass = cdvtest::toneAmplitude(
        WidthRig(1.0f).sideOfMono(cdvtest::sine(50.0f, fs, 96000)), 50.0f, fs);
    const double mids = cdvtest::toneAmplitude(
        WidthRig(1.0f).sideOfMono(cdvtest::sine(2000.0f, fs, 96000)), 2000.0f, fs);
    EXPECT_LT(bass, 0.25 * mids);
}
