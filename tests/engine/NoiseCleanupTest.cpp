#include "engine/NoiseCleanup.h"
#include "FrequencyResponse.h"
#include "StageRig.h"
#include "TestSignals.h"
#include "engine/Voicings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using Column = cdv::VoicingColumn;

using cdvtest::toDb;
using cdvtest::toneAmplitude;

namespace
{

// The clean-up stage on its own with a control tick every slice; step() feeds the left
// lane (the right lane carries silence) and ticks as a mono frame does.
struct CleanupRig
{
    float fs;
    cdv::VoicingRow voicing;
    float ns1 = 1.0f;
    int numChannels = 1;
    cdv::NoiseCleanup stage;
    int countdown = 0;

    explicit CleanupRig(const cdv::VoicingRow& row, float rate = 48000.0f) : fs(rate), voicing(row)
    {
        stage.prepare(fs);
        stage.reset();
        stage.setVoicing(voicing);
    }

    void tick()
    {
        cdv::ControlContext ctx;
        ctx.fs = fs;
        ctx.dt = cdv::kSliceLength / fs;
        ctx.voicing = &voicing;
        ctx.ns1 = ns1;
        ctx.numChannels = numChannels;
        stage.controlTick(ctx);
    }

    cdv::StereoSample stepBoth(cdv::StereoSample x)
    {
        if (countdown <= 0)
        {
            tick();
            countdown = cdv::kSliceLength;
        }
        --countdown;
        return cdvtest::runSample(stage, x);
    }

    float step(float x) { return stepBoth(cdv::stereo(x, 0.0f))[0]; }

    std::vector<float> run(const std::vector<float>& in)
    {
        std::vector<float> out(in.size());
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = step(in[i]);
        return out;
    }

    size_t at(double seconds) const { return static_cast<size_t>(seconds * fs); }
};

std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

// Mains hum with its second and third harmonics at half and quarter level.
std::vector<float> hum(float mains, float fs, double seconds, float amp, bool harmonics = true)
{
    const int n = static_cast<int>(seconds * fs);
    auto h = cdvtest::sine(mains, fs, n, amp);
    if (harmonics)
        h = h + cdvtest::sine(2.0f * mains, fs, n, 0.5f * amp) +
            cdvtest::sine(3.0f * mains, fs, n, 0.25f * amp);
    return h;
}

// A plucked note (440 Hz with two harmonics, 120 ms decay) every `period` seconds, silent
// after 0.5 s.
std::vector<float> plucks(float fs, double seconds, double period, float amp = 0.3f)
{
    std::vector<float> out(static_cast<size_t>(seconds * fs), 0.0f);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = std::fmod(static_cast<double>(i) / fs, period);
        if (t >= 0.5)
            continue;
        const double w = 2.0 * 3.14159265358979 * 440.0 * t;
        out[i] =
            static_cast<float>(amp * std::exp(-t / 0.12) *
                               (std::sin(w) + 0.5 * std::sin(2.0 * w) + 0.25 * std::sin(3.0 * w)));
    }
    return out;
}

std::vector<float> whiteNoise(float fs, double seconds, float amp, uint32_t seed = 99u)
{
    return cdvtest::noise(static_cast<int>(seconds * fs), amp, seed);
}

double rmsDb(const std::vector<float>& x, size_t from, size_t to)
{
    return toDb(cdvtest::rms(x, from, to));
}

} // namespace

TEST(NoiseCleanup, BypassedBelowThresholdGivesDcBlockedInputButKeepsListening)
{
    CleanupRig rig(cdv::kPresets[6]);
    rig.ns1 = 0.0f;
    const float fs = rig.fs;
    auto in = hum(60.0f, fs, 2.0, 0.01f) + whiteNoise(fs, 2.0, 0.05f);
    for (float& v : in)
        v += 0.2f; // DC offset

    rig.stage.beginBlock();
    const auto out = rig.run(in);

    const float pole = 1.0f - cdv::kTwoPi * 10.0f / fs;
    float x1 = 0.0f, y1 = 0.0f;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const float y = in[i] - x1 + pole * y1;
        x1 = in[i];
        y1 = y;
        ASSERT_EQ(out[i], y) << i;
    }
    double mean = 0.0;
    for (size_t i = rig.at(1.0); i < out.size(); ++i)
        mean += out[i];
    EXPECT_LT(std::fabs(mean / static_cast<double>(out.size() - rig.at(1.0))), 1e-3);
    EXPECT_EQ(rig.stage.cleanReductionDb(1), 0.0f);

    // Detectors and trackers run on: the hum is recognised and the floors moved.
    EXPECT_EQ(rig.stage.detectedMainsHz(), 60);
    EXPECT_NE(rig.stage.broadbandFloor(0), 3e-4f);
    EXPECT_NE(rig.stage.getState().gateThreshold[0], 0.001f);
    for (int l = 0; l < cdv::NoiseCleanup::kBands; ++l)
        EXPECT_EQ(rig.stage.bandGain(0, l), 1.0f);
}

TEST(NoiseCleanup, MainsDetectionFollowsTheHumAndRetunesBothChannels)
{
    CleanupRig rig(cdv::kPresets[6]);
    const float fs = rig.fs;
    EXPECT_EQ(rig.stage.detectedMainsHz(), 50);

    const auto expectNotchesAt = [&](int mains)
    {
        for (int h = 0; h < cdv::NoiseCleanup::kNotches; ++h)
            for (int c = 0; c < 2; ++c)
            {
                const cdv::StereoSvf& f = rig.stage.getState().notches.bank[c][h / 4];
                EXPECT_FLOAT_EQ(f.g[h % 4], std::tan(cdv::kPi * float((h + 1) * mains) / fs))
                    << "harmonic " << h + 1 << " channel " << c;
                EXPECT_EQ(f.k[h % 4], 1.0f / 16.0f);
            }
    };
    expectNotchesAt(50);

    // A steady 60 Hz hum flips the decision within a few ticks of E60 passing 1.6 x E50.
    const auto in60 = hum(60.0f, fs, 0.5, 0.003f, false);
    size_t flippedAt = 0, passedAt = 0;
    for (size_t i = 0; i < in60.size() && flippedAt == 0; ++i)
    {
        const float e50 = rig.stage.mainsLevel(50);
        const float e60 = rig.stage.mainsLevel(60);
        if (passedAt == 0 && e60 > 1.6f * e50 && e60 > 0.0f)
            passedAt = i;
        rig.step(in60[i]);
        if (rig.stage.detectedMainsHz() == 60)
            flippedAt = i;
    }
    ASSERT_GT(flippedAt, 0u);
    EXPECT_LE(flippedAt - passedAt, 3u * 32u);
    EXPECT_EQ(rig.stage.tunedMainsHz(), 60);
    expectNotchesAt(60);

    // The decision survives a reset; only prepare goes back to 50 Hz.
    rig.stage.reset();
    EXPECT_EQ(rig.stage.detectedMainsHz(), 60);
    expectNotchesAt(60);

    // And a 50 Hz hum flips it back.
    rig.run(hum(50.0f, fs, 0.5, 0.003f, false));
    EXPECT_EQ(rig.stage.detectedMainsHz(), 50);
    expectNotchesAt(50);

    rig.run(in60);
    rig.stage.prepare(fs);
    EXPECT_EQ(rig.stage.detectedMainsHz(), 50);
    expectNotchesAt(50);
}

TEST(NoiseCleanup, HumIsNotchedOnceConfidenceHasGrownInPauses)
{
    // Expander and mud cut out of the way, so only the notches act on the hum.
    cdv::VoicingRow row = cdv::kPresets[6];
    row[Column::ns1RangeDb] = 0.0f;
    row[Column::mudDepth] = 0.0f;
    CleanupRig rig(row);
    const float fs = rig.fs;

    // A held note for 2 s, a 2 s pause, the note again for 1 s; 60 Hz hum throughout.
    const auto humIn = hum(60.0f, fs, 5.0, 0.002f, false);
    auto in = humIn + cdvtest::sine(330.0f, fs, static_cast<int>(5.0f * fs), 0.3f);
    for (size_t i = rig.at(2.0); i < rig.at(4.0); ++i)
        in[i] = humIn[i];

    const auto first = rig.run(std::vector<float>(in.begin(), in.begin() + long(rig.at(2.0))));
    const float confidenceWhilePlaying = rig.stage.humConfidence();
    auto rest = rig.run(std::vector<float>(in.begin() + long(rig.at(2.0)), in.end()));
    std::vector<float> out = first;
    out.insert(out.end(), rest.begin(), rest.end());

    const auto humReduction = [&](double from, double to)
    {
        return toDb(toneAmplitude(humIn, 60.0, fs, rig.at(from), rig.at(to)) /
                    toneAmplitude(out, 60.0, fs, rig.at(from), rig.at(to)));
    };
    EXPECT_LT(confidenceWhilePlaying, 0.05f);
    EXPECT_LT(humReduction(1.5, 2.0), 1.0); // no confidence yet: hum passes
    EXPECT_GT(rig.stage.humConfidence(), 0.9f);
    EXPECT_GT(humReduction(3.5, 4.0), 30.0); // quiet: full-depth notch
    EXPECT_GT(humReduction(4.5, 5.0), 10.0); // playing again: still cut, a little shallower
    std::printf("[ measured ] notches alone: hum -%.1f dB in pauses, -%.1f dB under a note\n",
                humReduction(3.5, 4.0), humReduction(4.5, 5.0));
}

TEST(NoiseCleanup, NoiseBetweenNotesIsPulledDownWhileNotesPass)
{
    for (const int preset : {0, 6, 11})
    {
        SCOPED_TRACE(preset);
        CleanupRig rig(cdv::kPresets[preset]);
        const float fs = rig.fs;
        // Noise at -60 dBFS RMS, below the trackers' ceilings.
        const auto in = plucks(fs, 12.0, 2.0) + whiteNoise(fs, 12.0, 0.0017f);
        const auto out = rig.run(in);

        // End of the last pause: noise only, the expander settled.
        const double pauseCut =
            rmsDb(in, rig.at(11.5), rig.at(12.0)) - rmsDb(out, rig.at(11.5), rig.at(12.0));
        // Last note's first 100 ms.
        const double noteChange =
            rmsDb(out, rig.at(10.0), rig.at(10.1)) - rmsDb(in, rig.at(10.0), rig.at(10.1));
        EXPECT_GT(pauseCut, 25.0);
        EXPECT_NEAR(noteChange, 0.0, 0.5);
    }
}

TEST(NoiseCleanup, BandGainHoldsThenFallsAndReopensFast)
{
    CleanupRig rig(cdv::kPresets[0]);
    const float fs = rig.fs;
    const int band = 3; // 1000..2500 Hz
    const size_t holdSamples = static_cast<size_t>(0.03f * fs);

    // Quiet background, a 1600 Hz tone, background again, the tone again.
    const size_t toneOff = rig.at(2.3), toneOn = rig.at(2.8), end = rig.at(3.0);
    auto in = whiteNoise(fs, 3.0, 1e-4f);
    const auto tone = cdvtest::sine(1600.0f, fs, static_cast<int>(end), 0.1f);
    for (size_t i = rig.at(2.0); i < end; ++i)
        if (i < toneOff || i >= toneOn)
            in[i] += tone[i];

    std::vector<float> gain(end), env(end), threshold(end);
    for (size_t i = 0; i < end; ++i)
    {
        rig.step(in[i]);
        gain[i] = rig.stage.bandGain(0, band);
        env[i] = rig.stage.bandLevel(0, band);
        threshold[i] = rig.stage.bandThreshold(0, band);
    }

    size_t below = toneOff;
    while (below < end && env[below] >= threshold[below])
        ++below;
    ASSERT_LT(below, toneOn);
    const float open = gain[below - 1];
    EXPECT_GT(open, 0.9999f);
    // Held for 30 ms (give or take the sample the hold was set on) ...
    for (size_t i = below; i + 1 < below + holdSamples; ++i)
    {
        ASSERT_LT(env[i], threshold[i]) << i;
        ASSERT_EQ(gain[i], open) << "sample " << i - below << " after the drop";
    }
    // ... then falling with the band's release, from the first tick that sees the band quiet.
    EXPECT_LT(gain[below + holdSamples + 32], open);
    EXPECT_GT(gain[below + holdSamples + rig.at(0.005)], 0.9f);
    EXPECT_LT(gain[toneOn - 1], 0.5f);

    // Reopening: within 2 ms of the envelope crossing the threshold.
    size_t above = toneOn;
    while (above < end && env[above] < threshold[above])
        ++above;
    ASSERT_LT(above, end);
    EXPECT_LT(gain[above - 1], 0.5f);
    EXPECT_GT(gain[above + rig.at(0.002)], 0.99f);
}

TEST(NoiseCleanup, SlicesRunAsSampleBySampleOnBothChannels)
{
    // Plucks over noise and hum on the left, other noise and plucks on the right: notches, mud
    // cut and expander all work, each lane on its own path. A control interval in one slice
    // must give, bit for bit, what the stage gives sample by sample.
    const float fs = 48000.0f;
    const auto left =
        plucks(fs, 3.0, 1.0) + whiteNoise(fs, 3.0, 0.0017f) + hum(60.0f, fs, 3.0, 0.002f);
    const auto right = plucks(fs, 3.0, 0.7, 0.2f) + whiteNoise(fs, 3.0, 0.003f, 5u);
    CleanupRig bySample(cdv::kPresets[6]), bySlice(cdv::kPresets[6]);
    bySample.numChannels = bySlice.numChannels = 2;
    bySample.stage.beginBlock();
    bySlice.stage.beginBlock();
    cdv::StereoSample in[32], out[32];
    float lowestGain[2] = {1.0f, 1.0f};
    for (size_t pos = 0; pos + 32 <= left.size(); pos += 32)
    {
        for (size_t i = 0; i < 32; ++i)
            in[i] = cdv::stereo(left[pos + i], right[pos + i]);
        bySlice.tick();
        bySlice.stage.processSlice({in, out, 32, 2});
        for (size_t i = 0; i < 32; ++i)
        {
            const cdv::StereoSample expected = bySample.stepBoth(in[i]);
            ASSERT_EQ(out[i][0], expected[0]) << pos + i;
            ASSERT_EQ(out[i][1], expected[1]) << pos + i;
        }
        for (int l = 0; l < cdv::NoiseCleanup::kBands; ++l)
            for (int c = 0; c < 2; ++c)
                lowestGain[c] = std::min(lowestGain[c], bySlice.stage.bandGain(c, l));
    }
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ(bySlice.stage.getState().preEnergy[c], bySample.stage.getState().preEnergy[c])
            << c;
        EXPECT_EQ(bySlice.stage.getState().postEnergy[c], bySample.stage.getState().postEnergy[c])
            << c;
    }
    // The expander closed bands on both channels on the way.
    EXPECT_LT(lowestGain[0], 0.1f);
    EXPECT_LT(lowestGain[1], 0.1f);
}

TEST(NoiseCleanup, ExpanderThresholdSitsAboveTheBandFloors)
{
    for (const float n : {2e-4f, 0.5f, 1.0f})
    {
        CleanupRig rig(cdv::kPresets[11]);
        rig.ns1 = n;
        rig.run(whiteNoise(rig.fs, 1.0, 0.01f));
        const float offsetDb =
            3.0f + 7.0f * n + 0.5f * (cdv::kPresets[11][Column::ns1ThresholdDb] - 10.0f);
        for (int l = 0; l < cdv::NoiseCleanup::kBands; ++l)
        {
            EXPECT_NEAR(toDb(rig.stage.bandThreshold(0, l) / rig.stage.bandFloor(0, l)), offsetDb,
                        1e-3)
                << "ns1 " << n << " band " << l;
        }
    }
}

namespace
{

// One tracker alone: every lane of the four fed the same.
struct OneTracker
{
    cdv::NoiseFloorTracker lanes;
    void reset(float start) { lanes.reset(cdv::splat(start)); }
    void update(float level, const cdv::NoiseFloorTick& t, float lowest, float highest)
    {
        lanes.update(cdv::splat(level), t, cdv::splat(lowest), cdv::splat(highest));
    }
    float floor() const { return lanes.floor[0]; }
};

cdv::NoiseFloorTick trackerTick()
{
    cdv::NoiseFloorTick t;
    const float dt = 32.0f / 48000.0f;
    t.riseFast = std::pow(10.0f, 30.0f * dt / 20.0f);
    t.riseSlow = std::pow(10.0f, 6.0f * dt / 20.0f);
    t.powerSmoothing = 1.0f - std::exp(-dt / 0.08f);
    t.ticksPerSecond = 1500;
    t.warmUp = 150;
    return t;
}

} // namespace

TEST(NoiseCleanup, FloorTrackerWarmsUpRisesAtTwoRatesAndRemembersEightSeconds)
{
    const cdv::NoiseFloorTick t = trackerTick();
    const int perSecond = t.ticksPerSecond;

    // Warm-up: 0.1 s without a move, then 30 dB per second upward.
    OneTracker tr;
    tr.reset(1e-5f);
    for (int i = 1; i < t.warmUp; ++i)
        tr.update(1e-3f, t, 1e-6f, 0.0018f);
    EXPECT_EQ(tr.floor(), 1e-5f);
    for (int i = 0; i < perSecond / 2; ++i)
        tr.update(1e-3f, t, 1e-6f, 0.0018f);
    EXPECT_NEAR(toDb(tr.floor() / 1e-5f), 15.0, 0.2);

    // After three seconds: 6 dB per second (the ceiling holds it low until then).
    OneTracker slow;
    slow.reset(1e-5f);
    for (int i = 0; i < 4 * perSecond; ++i)
        slow.update(1e-3f, t, 1e-6f, 1e-5f);
    for (int i = 0; i < perSecond; ++i)
        slow.update(1e-3f, t, 1e-6f, 0.0018f);
    EXPECT_NEAR(toDb(slow.floor() / 1e-5f), 6.0, 0.1);

    // Downward it follows within a fraction of a second, to 1.4 x the level.
    OneTracker down;
    down.reset(1e-3f);
    for (int i = 0; i < perSecond / 2; ++i)
        down.update(1e-5f, t, 1e-6f, 0.0018f);
    EXPECT_NEAR(down.floor(), 1.4e-5f, 0.1 * 1.4e-5f);

    // A quiet second is remembered for eight seconds before the floor may rise again.
    for (int i = 0; i < 2 * perSecond; ++i)
        down.update(1e-5f, t, 1e-6f, 0.0018f);
    int ticksBeforeRise = 0;
    while (down.floor() < 2e-5f && ticksBeforeRise < 20 * perSecond)
    {
        down.update(1e-3f, t, 1e-6f, 0.0018f);
        ++ticksBeforeRise;
    }
    EXPECT_GT(ticksBeforeRise, 7 * perSecond);
    EXPECT_LT(ticksBeforeRise, 10 * perSecond);
}

// The four trackers of a vector are four trackers: each lane, with its own levels, limits and
// silent seconds, follows exactly the floor that tracker alone would.
TEST(NoiseCleanup, FloorTrackerLanesAreIndependentTrackers)
{
    const cdv::NoiseFloorTick t = trackerTick();
    const cdv::StereoSample lowest = {1e-6f, 1e-6f, 1e-6f, 1.6e-5f};
    const cdv::StereoSample highest = {0.0018f, 0.0018f, 0.0018f, 0.005f};
    const cdv::StereoSample start = {1e-4f, 1e-4f, 1e-4f, 3e-4f};
    // Lane k: its own level pattern; lane 1 falls silent for two seconds, lane 2 for ten.
    const auto level = [](int k, int tick)
    {
        const int second = tick / 1500;
        if ((k == 1 && second >= 3 && second < 5) || (k == 2 && second >= 2 && second < 12))
            return 0.0f;
        const float swell = 1.0f + 0.9f * std::sin(0.003f * static_cast<float>(tick * (k + 1)));
        return (k == 3 ? 2e-3f : 3e-4f * static_cast<float>(k + 1)) * swell;
    };
    cdv::NoiseFloorTracker four;
    four.reset(start);
    cdv::NoiseFloorTracker alone[4];
    for (int k = 0; k < 4; ++k)
        alone[k].reset(cdv::splat(start[k]));
    for (int tick = 0; tick < 16 * 1500; ++tick)
    {
        cdv::StereoSample levels;
        for (int k = 0; k < 4; ++k)
        {
            levels[k] = level(k, tick);
            alone[k].update(cdv::splat(levels[k]), t, cdv::splat(lowest[k]),
                            cdv::splat(highest[k]));
        }
        four.update(levels, t, lowest, highest);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(four.floor[k], alone[k].floor[0]) << "lane " << k << " tick " << tick;
    }
    // The silent seconds left lanes 1 and 2 fewer remembered seconds than the others.
    EXPECT_EQ(four.historyCount[0], cdv::NoiseFloorTracker::kHistory);
    EXPECT_NE(four.historyIndex[2], four.historyIndex[0]);
}

TEST(NoiseCleanup, MeterIsTheLargestChannelReduction)
{
    struct Case
    {
        float pre0, post0, pre1, post1;
        int channels;
        float expectedDb;
    };
    const Case cases[] = {
        {1.0f, 0.1f, 0.0f, 0.0f, 1, 10.0f},  // 10 dB removed
        {1.0f, 0.1f, 1.0f, 0.01f, 2, 20.0f}, // the larger channel counts
        {1.0f, 0.1f, 1.0f, 0.01f, 1, 10.0f}, // only the channels in use
        {1.0f, 2.0f, 0.0f, 0.0f, 1, 0.0f},   // a gain is not a reduction
        {1.0f, 0.0f, 0.0f, 0.0f, 1, 60.0f},  // clamped at 60 dB
        {1e-13f, 0.0f, 0.0f, 0.0f, 1, 0.0f}, // silence in: nothing to report
    };
    for (const Case& c : cases)
        EXPECT_NEAR(cdv::NoiseCleanup::reductionDb(cdv::stereo(c.pre0, c.pre1),
                                                   cdv::stereo(c.post0, c.post1), c.channels),
                    c.expectedDb, 1e-4)
            << c.pre0 << "/" << c.post0 << ", " << c.pre1 << "/" << c.post1;

    // A block's sums start from nothing, whatever the block before left.
    CleanupRig rig(cdv::kPresets[6]);
    rig.stepBoth(cdv::stereo(0.5f, -0.25f));
    for (int c = 0; c < 2; ++c)
        ASSERT_GT(rig.stage.getState().preEnergy[c], 0.0f) << c;
    rig.stage.beginBlock();
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(rig.stage.getState().preEnergy[c] + rig.stage.getState().postEnergy[c], 0.0f)
            << c;
}

TEST(NoiseCleanup, MeasuredHumAndNoiseReductionOnAPlayedSignal)
{
    // Plucked notes every two seconds over noise at -60 dBFS RMS or 60 Hz hum at -57 dBFS RMS
    // (with harmonics), NS1 at 100 %; measured at the end of the last pause.
    const auto measure = [](bool withHum, bool withNoise, double& humCut, double& noiseCut)
    {
        CleanupRig rig(cdv::kPresets[6]);
        const float fs = rig.fs;
        const auto humIn = hum(60.0f, fs, 12.0, 0.002f);
        const auto noiseIn = whiteNoise(fs, 12.0, 0.0017f);
        auto in = plucks(fs, 12.0, 2.0);
        if (withHum)
            in = in + humIn;
        if (withNoise)
            in = in + noiseIn;
        const auto out = rig.run(in);
        const size_t from = rig.at(11.5), to = rig.at(12.0);
        humCut =
            toDb(toneAmplitude(in, 60.0, fs, from, to) / toneAmplitude(out, 60.0, fs, from, to));
        noiseCut = rmsDb(in, from, to) - rmsDb(out, from, to);
    };
    double humCut = 0.0, noiseCut = 0.0, unused = 0.0;
    measure(true, false, humCut, unused);
    measure(false, true, unused, noiseCut);
    EXPECT_GT(humCut, 40.0);
    EXPECT_GT(noiseCut, 20.0);
    std::printf("[ measured ] between notes: hum -%.1f dB, noise -%.1f dB\n", humCut, noiseCut);
}
