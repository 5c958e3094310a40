#include "engine/SwellGlideModulation.h"
#include "StageRig.h"
#include "TestSignals.h"
#include "engine/Oscillators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Column = cdv::VoicingColumn;

using cdv::SwellGlideModulation;

namespace
{

constexpr float kGate = 0.001f; // the clean-up's gate threshold after a reset

struct ModulationRig : cdvtest::StageRig
{
    explicit ModulationRig(const cdv::VoicingRow& r) : StageRig(r)
    {
        stage.prepare(fs);
        stage.reset();
        stage.setVoicing(row);
    }

    // One sample on both channels, the way the frame runs it.
    void step(float& left, float& right)
    {
        if (tickDue())
            stage.controlTick(context(), cdv::splat(kGate));
        const cdv::StereoSample out = cdvtest::runSample(stage, cdv::stereo(left, right));
        left = out[0];
        right = out[1];
    }

    // Both channels' state; lane 0 is the left channel.
    const cdv::SwellGlideModulation::State& mod() const { return stage.getState(); }

    SwellGlideModulation stage;
};

// Samples at which the left channel detected an attack (its hold counter restarted).
std::vector<size_t> attackSamples(ModulationRig& rig, const std::vector<float>& input)
{
    std::vector<size_t> attacks;
    int previousHold = 0;
    for (size_t n = 0; n < input.size(); ++n)
    {
        float l = input[n], r = input[n];
        rig.step(l, r);
        if (rig.mod().holdCounter[0] > previousHold)
            attacks.push_back(n);
        previousHold = rig.mod().holdCounter[0];
    }
    return attacks;
}

} // namespace

TEST(SwellGlideModulation, VoicingsWithoutModulationOrSwellPassUnchanged)
{
    const auto input = cdvtest::plucks({0.05f, 0.2f, 0.27f, 0.6f}, 1.0f, 48000.0f);
    for (int p : {0, 1, 3, 4, 7, 8, 11})
    {
        ModulationRig rig(cdv::kPresets[p]);
        for (float x : input)
        {
            float l = x, r = 0.5f * x;
            rig.step(l, r);
            ASSERT_EQ(l, x) << "voicing " << p;
            ASSERT_EQ(r, 0.5f * x) << "voicing " << p;
        }
    }
    // The modulated voicings do change the signal.
    for (int p : {2, 5, 6, 9, 10})
    {
        ModulationRig rig(cdv::kPresets[p]);
        double diff = 0.0;
        for (float x : input)
        {
            float l = x, r = x;
            rig.step(l, r);
            diff += std::fabs(l - x);
        }
        EXPECT_GT(diff, 1.0) << "voicing " << p;
    }
}

TEST(SwellGlideModulation, RightChannelRunsTheStereoPhaseAhead)
{
    // Voicing 2 sweeps the right channel half a cycle apart: the same input leaves the two
    // channels different. Without the offset both channels run the very same arithmetic.
    const auto input = cdvtest::plucks({0.05f, 0.2f, 0.27f, 0.6f}, 1.0f, 48000.0f);
    for (const float stereoPhase : {cdv::kPresets[2][Column::modStereoPhase], 0.0f})
    {
        cdv::VoicingRow row = cdv::kPresets[2];
        row[Column::modStereoPhase] = stereoPhase;
        ModulationRig rig(row);
        double diff = 0.0;
        for (float x : input)
        {
            float l = x, r = x;
            rig.step(l, r);
            diff += std::fabs(l - r);
        }
        if (stereoPhase > 0.0f)
            EXPECT_GT(diff, 1.0);
        else
            EXPECT_EQ(diff, 0.0);
    }
}

TEST(SwellGlideModulation, SwellDucksTheAttackAndRecoversWithItsTimeConstant)
{
    ModulationRig rig(cdv::kPresets[5]);
    const float fs = rig.fs;
    // Silence, then a held level: one attack.
    std::vector<float> input(static_cast<size_t>(fs), 0.0f);
    std::fill(input.begin() + 4800, input.end(), 0.3f);

    std::vector<float> gain;
    for (float x : input)
    {
        float l = x, r = x;
        rig.step(l, r);
        gain.push_back(rig.mod().swellGain[0]);
    }
    const auto lowest = std::min_element(gain.begin(), gain.end());
    const size_t attack = static_cast<size_t>(lowest - gain.begin());
    EXPECT_GE(attack, 4800u);
    EXPECT_LT(attack, 4800u + 48u);
    const float duck = 1.0f - 0.92f * 0.85f; // 0.218
    EXPECT_NEAR(*lowest, duck, 2e-4f);

    // Column 30 = 140 ms: one time constant later 1/e of the dip is left.
    const size_t tau = static_cast<size_t>(0.14f * fs);
    EXPECT_NEAR(gain[attack + tau], 1.0f - (1.0f - duck) / std::exp(1.0f), 1e-3f);
    EXPECT_NEAR(gain[attack + 5 * tau], 1.0f - (1.0f - duck) / std::exp(5.0f), 1e-3f);
}

TEST(SwellGlideModulation, GlideJumpsPerAttackAndNeverExceedsNineMilliseconds)
{
    ModulationRig rig(cdv::kPresets[5]);
    const float fs = rig.fs;
    std::vector<float> onsets;
    for (int i = 0; i < 20; ++i)
        onsets.push_back(0.05f + 0.08f * static_cast<float>(i)); // just beyond the 70 ms hold
    const auto input = cdvtest::plucks(onsets, 3.0f, fs);

    float highestTarget = 0.0f, highestSmoothed = 0.0f, firstJump = 0.0f;
    size_t lastPluckEnd = static_cast<size_t>((onsets.back() + 0.08f) * fs);
    float targetAtEnd = 0.0f;
    for (size_t n = 0; n < input.size(); ++n)
    {
        float l = input[n], r = input[n];
        const float before = rig.mod().glideTarget[0];
        rig.step(l, r);
        const float after = rig.mod().glideTarget[0];
        if (firstJump == 0.0f && after > before)
            firstJump = after;
        highestTarget = std::max(highestTarget, after);
        highestSmoothed = std::max(highestSmoothed, rig.mod().glideSmoothed[0]);
        if (n == lastPluckEnd)
            targetAtEnd = after;
        if (n == lastPluckEnd + static_cast<size_t>(1.2f * fs))
            EXPECT_NEAR(after, targetAtEnd / std::exp(1.0f), 0.01f * targetAtEnd);
    }
    // 2.4 ms per attack, capped at 9 ms (each then decays by one sample's factor).
    EXPECT_NEAR(firstJump, 0.0024f * fs, 0.01f);
    EXPECT_LE(highestTarget, 0.009f * fs);
    EXPECT_NEAR(highestTarget, 0.009f * fs, 0.01f);
    EXPECT_LE(highestSmoothed, 0.009f * fs);
    EXPECT_GT(highestSmoothed, 0.008f * fs);
}

TEST(SwellGlideModulation, SecondAttackInsideTheHoldIsIgnored)
{
    struct Case
    {
        float gapSeconds;
        size_t attacksInFirstPair;
    };
    for (const Case& c : {Case{0.04f, 1}, Case{0.1f, 2}})
    {
        ModulationRig rig(cdv::kPresets[5]);
        const auto input = cdvtest::plucks({0.05f, 0.05f + c.gapSeconds, 0.5f}, 0.8f, rig.fs);
        const auto attacks = attackSamples(rig, input);
        ASSERT_EQ(attacks.size(), c.attacksInFirstPair + 1) << "gap " << c.gapSeconds;
        EXPECT_NEAR(static_cast<float>(attacks.front()), 0.05f * rig.fs, 48.0f);
        EXPECT_NEAR(static_cast<float>(attacks.back()), 0.5f * rig.fs, 48.0f);
    }
}

TEST(SwellGlideModulation, DelayStaysInsideItsLine)
{
    struct Case
    {
        float baseDelayMs;
        int expectedDelay; // samples; -1 means the longest the line allows
    };
    for (const Case& c : {Case{1000.0f, -1}, Case{-50.0f, 1}, Case{1.0f, 48}})
    {
        cdv::VoicingRow row = cdv::kPresets[10];
        row[Column::modDelayMs] = c.baseDelayMs;
        row[Column::modDepthMs] = 0.0f;
        row[Column::modWet] = 1.0f;
        row[Column::modDry] = 0.0f;
        row[Column::modHighPassHz] = 20.0f;
        ModulationRig rig(row);
        const int longest = rig.mod().mask - 4;
        const int expected = c.expectedDelay < 0 ? longest : c.expectedDelay;

        std::vector<float> input(static_cast<size_t>(rig.mod().mask) * 2, 0.0f);
        const size_t impulseAt = 100;
        input[impulseAt] = 1.0f;
        for (size_t n = 0; n < input.size(); ++n)
        {
            float l = input[n], r = input[n];
            rig.step(l, r);
            const float want = n == impulseAt + static_cast<size_t>(expected) ? 1.0f : 0.0f;
            ASSERT_NEAR(l, want, 1e-5f) << "base " << c.baseDelayMs << " at " << n;
        }
    }

    // Extreme depth and rates on both oscillators: bounded, finite output.
    cdv::VoicingRow row = cdv::kPresets[6];
    row[Column::modDelayMs] = 20.0f;
    row[Column::modDepthMs] = 400.0f;
    row[Column::modRateHz] = 40.0f;
    row[Column::modRate2Hz] = 33.0f;
    ModulationRig rig(row);
    const auto input = cdvtest::noise(48000, 0.5f);
    for (float x : input)
    {
        float l = x, r = x;
        rig.step(l, r);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
        ASSERT_LT(std::fabs(l), 2.0f);
    }
}

TEST(SwellGlideModulation, OscillatorIsAParabolicSine)
{
    for (float p = 0.0f; p < 1.0f; p += 0.01f)
        EXPECT_NEAR(cdv::parabolicSine(p), -std::sin(6.283185307f * p), 1.2e-3f) << p;
}

// Mono runs in passes over the slice (the line written first, the reads four samples to a
// vector, or sample by sample when a read could reach the slice's own writes round the line):
// every sample must come out as the first channel of the stereo stage run sample by sample,
// bit for bit, including slices that are not whole vectors and delays at the line's end.
TEST(SwellGlideModulation, MonoSlicesMatchTheFirstChannelSampleBySample)
{
    struct Case
    {
        int preset;
        float baseDelayMs; // < 0: the voicing's own
        float depthMs;
        float highPassHz;
    };
    const Case cases[] = {{2, -1.0f, -1.0f, -1.0f},  {5, -1.0f, -1.0f, -1.0f},
                          {6, -1.0f, -1.0f, 200.0f}, {9, -1.0f, -1.0f, -1.0f},
                          {10, -1.0f, -1.0f, -1.0f}, {10, 1000.0f, 0.0f, 20.0f},
                          {6, 80.0f, 5.0f, -1.0f},   {0, -1.0f, -1.0f, -1.0f}};
    // Each tick's 32 samples in slices of these lengths.
    const int split[] = {13, 1, 18};
    const auto input = cdvtest::plucks({0.01f, 0.12f, 0.2f, 0.45f}, 0.6f, 48000.0f);
    for (const Case& c : cases)
    {
        cdv::VoicingRow row = cdv::kPresets[c.preset];
        if (c.baseDelayMs >= 0.0f)
            row[Column::modDelayMs] = c.baseDelayMs;
        if (c.depthMs >= 0.0f)
            row[Column::modDepthMs] = c.depthMs;
        if (c.highPassHz >= 0.0f)
            row[Column::modHighPassHz] = c.highPassHz;
        row[Column::modWet] = std::max(row[Column::modWet], 0.5f);
        ModulationRig stereo(row);
        ModulationRig mono(row);
        size_t n = 0;
        while (n + cdv::kSliceLength <= input.size())
        {
            mono.stage.controlTick(mono.context(), cdv::splat(kGate));
            for (int length : split)
            {
                cdv::StereoSample in[cdv::kSliceLength];
                cdv::StereoSample out[cdv::kSliceLength];
                for (int i = 0; i < length; ++i)
                    in[i] = cdv::stereo(input[n + static_cast<size_t>(i)], 0.0f);
                mono.stage.processSlice({in, out, length, 1});
                for (int i = 0; i < length; ++i, ++n)
                {
                    float l = input[n], r = 0.0f;
                    stereo.step(l, r);
                    ASSERT_EQ(out[i][0], l) << "preset " << c.preset << " at " << n;
                    ASSERT_EQ(mono.stage.attackEnvelopes().fast[i][0],
                              stereo.stage.fastEnvelope()[0]);
                }
            }
        }
    }
}
