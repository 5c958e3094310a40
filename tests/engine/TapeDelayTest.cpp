#include "StageRig.h"
#include "TestSignals.h"
#include "engine/GuitarEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using Column = cdv::VoicingColumn;

using cdv::TapeDelay;
using cdv::VoicingRow;

namespace
{

// A row whose feedback path is as transparent as the filters allow and without wow, so echo
// positions and levels can be read off exactly.
VoicingRow plainRow(std::initializer_list<std::pair<Column, float>> changes = {})
{
    VoicingRow row = cdv::kPresets[0];
    row[Column::delayBeatsL] = 0.5f;
    row[Column::delayBeatsR] = 0.5f;
    row[Column::delayFeedback] = 0.5f;
    row[Column::pingPong] = 0.0f;
    row[Column::delayHighCutHz] = 1e6f; // limited to 0.45 fs
    row[Column::delayLowCutHz] = 0.0f;  // raised to 1 Hz
    row[Column::wowMs] = 0.0f;
    row[Column::tapeSaturation] = 0.0f;
    for (const auto& c : changes)
        row[c.first] = c.second;
    return row;
}

// The delay stage on its own; the control tick is run once per slice as the engine does.
struct DelayRig
{
    float fs;
    VoicingRow row;
    TapeDelay delay;
    cdv::EngineParams params;
    int numChannels;
    int countdown = 0;

    DelayRig(float sampleRate, VoicingRow voicing, int channels, double bpm = 120.0)
        : fs(sampleRate), row(voicing), numChannels(channels)
    {
        params.bpm = bpm;
        delay.prepare(fs);
        delay.reset();
        delay.setVoicing(row);
    }

    void tick()
    {
        cdv::ControlContext ctx;
        ctx.fs = fs;
        ctx.dt = cdv::kSliceLength / fs;
        ctx.voicing = &row;
        ctx.params = &params;
        ctx.numChannels = numChannels;
        delay.controlTick(ctx);
    }

    void step(float inL, float inR, float* out)
    {
        if (countdown <= 0)
        {
            tick();
            countdown = cdv::kSliceLength;
        }
        --countdown;
        const cdv::StereoSample wet = cdvtest::runSample(delay, cdv::stereo(inL, inR), numChannels);
        out[0] = wet[0];
        out[1] = wet[1];
    }

    // A whole control interval in one call, as the frame runs it.
    void slice(const cdv::StereoSample* in, cdv::StereoSample* out)
    {
        tick();
        delay.processSlice({in, out, cdv::kSliceLength, numChannels});
    }

    // Feeds an impulse (per channel amplitudes) and then silence; returns the echoes.
    std::vector<std::vector<float>> impulse(int length, float ampL = 1.0f, float ampR = 0.0f)
    {
        std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<size_t>(length)));
        for (int n = 0; n < length; ++n)
        {
            float o[2] = {0.0f, 0.0f};
            step(n == 0 ? ampL : 0.0f, n == 0 ? ampR : 0.0f, o);
            out[0][static_cast<size_t>(n)] = o[0];
            out[1][static_cast<size_t>(n)] = o[1];
        }
        return out;
    }
};

int firstNonZero(const std::vector<float>& v, size_t from = 0)
{
    for (size_t i = from; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return static_cast<int>(i);
    return -1;
}

size_t peakIndex(const std::vector<float>& v, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::fabs(v[i]) > std::fabs(v[best]))
            best = i;
    return best;
}

// Area of one repeat: the feedback low-pass spreads it over a few samples.
double windowSum(const std::vector<float>& v, int centre, int half = 4)
{
    double s = 0.0;
    for (int i = centre - half; i <= centre + half; ++i)
        s += v[static_cast<size_t>(i)];
    return s;
}

} // namespace

TEST(TapeDelay, LinesHoldTwoPointSixSeconds)
{
    const std::vector<std::pair<double, size_t>> cases = {
        {4000.0, 32768},   {8000.0, 32768},   {44100.0, 131072},
        {48000.0, 131072}, {96000.0, 262144}, {192000.0, 524288},
    };
    for (const auto& c : cases)
    {
        cdv::GuitarEngine e;
        e.prepare(c.first, 256);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& d = e.getTapeDelay().getLine(ch);
            EXPECT_EQ(d.delayBuf.size(), c.second) << c.first;
            EXPECT_EQ(d.delayMask, static_cast<int>(c.second) - 1);
            EXPECT_EQ(d.delayWrite, 0);
        }
    }
}

TEST(TapeDelay, HalfABeatAtTheFallbackTempoIsHeardTwelveThousandAndOneSamplesLater)
{
    // 120 bpm is what the processor passes without a play head; tempos the engine cannot use
    // fall back to the same half-second beat.
    for (const double bpm : {120.0, 0.0, 20.0, 400.0, -5.0, static_cast<double>(NAN)})
    {
        DelayRig rig(48000.0f, plainRow(), 1, bpm);
        const auto out = rig.impulse(12100);
        EXPECT_FLOAT_EQ(rig.delay.getDelayTarget(0), 12000.0f) << bpm;
        EXPECT_EQ(firstNonZero(out[0]), 12001) << bpm;
        EXPECT_EQ(out[0][12001], 1.0f) << bpm;
    }
}

TEST(TapeDelay, EchoTimesStayWithinTheirLimits)
{
    struct Case
    {
        double bpm;
        float beats;
        float seconds;
    };
    const std::vector<Case> cases = {
        {240.0, 0.25f, 0.0625f}, // unchanged
        {30.0, 1.5f, 2.4f},      // 3 s, limited to 2.4 s
        {300.0, 0.25f, 0.05f},   // stays above the floor
        {300.0, 0.05f, 0.02f},   // 0.01 s, raised to the floor
    };
    for (const Case& c : cases)
    {
        const float fs = 48000.0f;
        DelayRig rig(fs, plainRow({{Column::delayBeatsL, c.beats}, {Column::delayBeatsR, c.beats}}),
                     2, c.bpm);
        const int expected = static_cast<int>(std::lround(c.seconds * fs));
        const auto out = rig.impulse(expected + 100, 1.0f, 1.0f);
        EXPECT_NEAR(rig.delay.getDelayTarget(0), c.seconds * fs, 0.02f) << c.bpm;
        EXPECT_NEAR(rig.delay.getDelayTarget(1), c.seconds * fs, 0.02f) << c.bpm;
        EXPECT_EQ(peakIndex(out[0], 0, out[0].size()), static_cast<size_t>(expected + 1)) << c.bpm;
        EXPECT_EQ(peakIndex(out[1], 0, out[1].size()), static_cast<size_t>(expected + 1)) << c.bpm;
    }
}

TEST(TapeDelay, FeedbackIsLimited)
{
    struct Case
    {
        float column;
        float feedback;
    };
    for (const Case& c :
         std::vector<Case>{{1.5f, 0.92f}, {0.92f, 0.92f}, {0.4f, 0.4f}, {-0.3f, 0.0f}})
    {
        DelayRig rig(48000.0f, plainRow({{Column::delayFeedback, c.column}}), 1);
        const auto out = rig.impulse(36100);
        EXPECT_FLOAT_EQ(rig.delay.getEchoFeedback(), c.feedback) << c.column;
        EXPECT_EQ(out[0][12001], 1.0f) << c.column;
        // Second pass: the filtered repeat, scaled by the feedback (the band is wide open).
        EXPECT_NEAR(windowSum(out[0], 24002), c.feedback, 3e-3) << c.column;
        EXPECT_NEAR(windowSum(out[0], 36003), c.feedback * c.feedback, 3e-3) << c.column;
        if (c.feedback == 0.0f) // a single repeat
            EXPECT_EQ(firstNonZero(out[0], 12002), -1);
    }
}

TEST(TapeDelay, SaturationBlend)
{
    struct Case
    {
        float x;
        float drive;
        float y;
    };
    const float ceiling = 2.0f / 3.0f / 1.5f; // 0.444
    for (const Case& c :
         std::vector<Case>{{0.3f, 0.0f, 0.3f},
                           {5.0f, 0.0f, 5.0f},
                           {1.0f, 1.0f, ceiling},
                           {-40.0f, 1.0f, -ceiling},
                           {0.5f, 1.0f, (0.75f - 0.75f * 0.75f * 0.75f / 3.0f) / 1.5f},
                           {1.0f, 0.5f, 0.5f + 0.5f * ceiling}})
        EXPECT_FLOAT_EQ(cdv::tapeSaturate(c.x, c.drive), c.y) << c.x << " " << c.drive;

    // A loud burst: without drive the repeat keeps its level, with full drive each repeat's
    // feedback is held to 0.444 before the feedback gain.
    for (const float drive : {0.0f, 1.0f})
    {
        DelayRig rig(48000.0f,
                     plainRow({{Column::delayFeedback, 0.92f}, {Column::tapeSaturation, drive}}),
                     1);
        std::vector<float> out;
        for (int n = 0; n < 26000; ++n)
        {
            float o[2];
            rig.step(n < 2000 ? 10.0f : 0.0f, 0.0f, o);
            out.push_back(o[0]);
        }
        float peak = 0.0f;
        for (size_t i = 24002; i < out.size(); ++i)
            peak = std::max(peak, std::fabs(out[i]));
        if (drive == 0.0f)
            EXPECT_NEAR(peak, 9.2f, 0.05f);
        else
            EXPECT_NEAR(peak, 0.92f * ceiling, 1e-5f);
    }
}

TEST(TapeDelay, MonoUsesTheLeftLineAloneWithoutPingPong)
{
    const auto row = plainRow({{Column::pingPong, 0.7f}, {Column::delayBeatsR, 1.0f}});
    DelayRig stereo(48000.0f, row, 2);
    stereo.tick();
    EXPECT_FLOAT_EQ(stereo.delay.getPingPongMix(), 0.7f);

    DelayRig mono(48000.0f, row, 1);
    const auto out = mono.impulse(24100);
    EXPECT_EQ(mono.delay.getPingPongMix(), 0.0f);
    EXPECT_EQ(out[0][12001], 1.0f);                   // no input attenuation
    EXPECT_NEAR(windowSum(out[0], 24002), 0.5, 3e-3); // fed back into its own line
    // The second line runs beside the first on silence: nothing crosses over.
    EXPECT_EQ(firstNonZero(mono.delay.getLine(1).delayBuf), -1);
    EXPECT_EQ(firstNonZero(out[1]), -1);
}

TEST(TapeDelay, OnePathForMonoAndStereo)
{
    // A voicing with wow, saturation and ping-pong, through whole slices as the frame runs it.
    // Stereo: the same as sample by sample, so the state carried from slice to slice is
    // complete. Mono: the left line of a stereo run without ping-pong and with a silent right
    // input, whatever the second lane of the input holds.
    cdv::VoicingRow row = cdv::kPresets[6];
    row[Column::delayFeedback] = 0.7f;
    row[Column::wowMs] = 0.3f;
    row[Column::tapeSaturation] = 0.5f;
    row[Column::pingPong] = 0.6f;
    const auto left = cdvtest::noise(48000, 0.5f, 3u);
    const auto right = cdvtest::noise(48000, 0.5f, 4u);
    constexpr int kLength = cdv::kSliceLength;
    cdv::StereoSample in[kLength], out[kLength];

    DelayRig bySlice(48000.0f, row, 2), bySample(48000.0f, row, 2);
    double stereoEnergy = 0.0;
    for (size_t pos = 0; pos + kLength <= left.size(); pos += kLength)
    {
        for (int i = 0; i < kLength; ++i)
            in[i] = cdv::stereo(left[pos + size_t(i)], right[pos + size_t(i)]);
        bySlice.slice(in, out);
        for (int i = 0; i < kLength; ++i)
        {
            float expected[2];
            bySample.step(in[i][0], in[i][1], expected);
            ASSERT_EQ(out[i][0], expected[0]) << pos + size_t(i);
            ASSERT_EQ(out[i][1], expected[1]) << pos + size_t(i);
            stereoEnergy += double(out[i][1]) * out[i][1];
        }
    }
    EXPECT_GT(stereoEnergy, 1.0); // the comparisons above were of echoes, not of silence

    cdv::VoicingRow straight = row;
    straight[Column::pingPong] = 0.0f;
    for (const float secondLane : {0.0f, 0.9f, std::numeric_limits<float>::quiet_NaN()})
    {
        DelayRig mono(48000.0f, row, 1), reference(48000.0f, straight, 2);
        cdv::StereoSample expected[kLength];
        cdv::StereoSample silentRight[kLength];
        double energy = 0.0;
        for (size_t pos = 0; pos + kLength <= left.size(); pos += kLength)
        {
            for (int i = 0; i < kLength; ++i)
            {
                in[i] = cdv::stereo(left[pos + size_t(i)], secondLane);
                silentRight[i] = cdv::stereo(left[pos + size_t(i)], 0.0f);
            }
            mono.slice(in, out);
            reference.slice(silentRight, expected);
            for (int i = 0; i < kLength; ++i)
            {
                ASSERT_EQ(out[i][0], expected[i][0]) << secondLane << " " << pos + size_t(i);
                energy += double(out[i][0]) * out[i][0];
            }
        }
        EXPECT_GT(energy, 1.0) << secondLane;
    }
}

TEST(TapeDelay, FullPingPongFeedsEachLineOnlyFromTheOther)
{
    // Left 6000 samples, right 9000: each echo is heard one sample after its time.
    const auto row = plainRow(
        {{Column::delayBeatsL, 0.25f}, {Column::delayBeatsR, 0.375f}, {Column::pingPong, 1.0f}});
    {
        DelayRig rig(48000.0f, row, 2);
        const auto out = rig.impulse(21100, 1.0f, 0.0f);
        EXPECT_EQ(out[0][6001], 1.0f);
        // Left's echo goes to the right line only: no left repeat at 12002 ...
        EXPECT_EQ(firstNonZero(out[0], 6002), 21003);
        // ... but on the right one right-time later, and back on the left after that.
        EXPECT_EQ(firstNonZero(out[1]), 15002);
        EXPECT_NEAR(windowSum(out[1], 15002), 0.5, 3e-3);
        EXPECT_NEAR(windowSum(out[0], 21003), 0.25, 3e-3);
    }
    {
        DelayRig rig(48000.0f, row, 2);
        const auto out = rig.impulse(9100, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(out[1][9001], 0.4f); // the right line's input is scaled by 1 - 0.6
        EXPECT_EQ(firstNonZero(out[0]), -1);
    }
}

TEST(TapeDelay, WowShiftsTheTwoSidesInOppositeDirections)
{
    // 0.25 ms of wow at 48 kHz is 12 samples; 0.25 s in, both oscillators push the left read
    // later and the right read earlier.
    DelayRig rig(48000.0f, plainRow({{Column::wowMs, 0.25f}}), 2);
    const auto out = rig.impulse(12200, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(rig.delay.getWowDepth(), 12.0f);
    const int left = static_cast<int>(peakIndex(out[0], 11900, 12200));
    const int right = static_cast<int>(peakIndex(out[1], 11900, 12200));
    EXPECT_GT(left, 12001 + 5);
    EXPECT_LT(right, 12001 - 5);
    EXPECT_LE(std::abs(left + right - 2 * 12001), 2);
}

TEST(TapeDelay, ClearedLinesRestartSilentAtTheTargetTime)
{
    DelayRig rig(48000.0f, plainRow({{Column::wowMs, 0.1f}}), 2);
    const auto noise = cdvtest::noise(20000, 0.5f);
    for (float x : noise)
    {
        float o[2];
        rig.step(x, -x, o);
    }
    ASSERT_NEAR(rig.delay.getLine(0).delayTime, 12000.0f, 1.0f);
    const float phase = rig.delay.getWowPhase(0);
    ASSERT_GT(phase, 0.0f);

    // What the engine does when the delay stops; meanwhile the tempo halves.
    rig.delay.clear();
    EXPECT_EQ(rig.delay.getWowPhase(0), phase); // only a reset restarts the oscillators
    rig.params.bpm = 60.0;
    rig.row[Column::wowMs] = 0.0f;
    rig.countdown = 0;

    // Silence first: none of the old repeats come back.
    std::vector<float> heard;
    for (int n = 0; n < 30000; ++n)
    {
        float o[2];
        rig.step(0.0f, 0.0f, o);
        heard.push_back(o[0]);
        heard.push_back(o[1]);
    }
    EXPECT_EQ(firstNonZero(heard), -1);
    // The new time applies at once, without a glide from the old one.
    EXPECT_EQ(rig.delay.getLine(0).delayTime, 24000.0f);
    const auto out = rig.impulse(24100, 1.0f, 1.0f);
    EXPECT_EQ(firstNonZero(out[0]), 24001);
    EXPECT_EQ(out[0][24001], 1.0f);

    rig.delay.reset();
    EXPECT_EQ(rig.delay.getWowPhase(0), 0.0f);
    EXPECT_EQ(rig.delay.getWowPhase(1), 0.0f);
}

TEST(TapeDelay, MonoRunsTheFirstLineAsTheTwoLineRunDoes)
{
    // Mono runs the first line alone, its reads ahead of its writes; it must give, bit for bit,
    // what the two lines side by side give on the first line when the second is silent and
    // ping-pong is off. A voicing with wow, saturation and feedback, a tempo change for the
    // glide, and slices of every length up to 32.
    for (const float fs : {44100.0f, 96000.0f})
    {
        const VoicingRow& row = cdv::kPresets[1];
        DelayRig mono(fs, row, 1), pair(fs, row, 1);
        const auto x = cdvtest::noise(static_cast<int>(1.5f * fs), 0.5f, 31u);
        cdv::StereoSample in[32], monoOut[32], pairOut[32];
        size_t pos = 0;
        for (int slice = 0; pos < x.size(); ++slice)
        {
            if (pos > x.size() / 2)
                mono.params.bpm = pair.params.bpm = 90.0;
            const int n = static_cast<int>(std::min<size_t>(1 + slice % 32, x.size() - pos));
            for (int i = 0; i < n; ++i)
                in[i] = cdv::stereo(x[pos + size_t(i)], 0.0f);
            mono.tick();
            pair.tick(); // ping-pong off: the tick sees one channel
            mono.delay.processSlice({in, monoOut, n, 1});
            pair.delay.processSlice({in, pairOut, n, 2});
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(monoOut[i][0], pairOut[i][0]) << "fs " << fs << " sample " << pos + i;
            pos += size_t(n);
        }
        EXPECT_NE(mono.delay.getLine(0).delayOut, 0.0f);
    }
}
