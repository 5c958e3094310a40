/*
 * Tests the pitch-peak tamer and the voicing EQ, each driven through a small rig that prepares,
 * resets and voices the stage and returns the left output of one sample. For the tamer, the rig
 * also runs one control tick, so the leveler sets its strength before any audio. The tamer tests
 * check four things: it stays out at leveler zero, it cuts a tone at a band centre by a stated
 * amount, it leaves tones outside its bands alone, and slices match sample-by-sample runs. The EQ
 * tests compare measured gain against eqResponseDb, which rebuilds the response from the row's
 * columns alone.
 */
#include "FrequencyResponse.h"
#include "StageRig.h"
#include "TestSignals.h"
#include "engine/PitchPeakTamer.h"
#include "engine/VoicingEq.h"
#include "engine/Voicings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Column = cdv::VoicingColumn;

using cdvtest::Complex;
using cdvtest::measureGain;
using cdvtest::toDb;

namespace
{

// Double-precision pi for the reference maths, kept apart from the engine's float kPi so the
// expected response does not share the engine's rounding.
constexpr double kPiD = 3.14159265358979323846;

// The order matters: prepare and reset come before setVoicing, and controlTick comes last, because
// it needs the voicing row and the leveler from the context to derive strength() and active().
struct TamerRig
{
    float fs = 48000.0f;
    cdv::PitchPeakTamer stage;

    TamerRig(const cdv::VoicingRow& row, float leveler)
    {
        stage.prepare(fs);
        stage.reset();
        stage.setVoicing(row);
        cdv::ControlContext ctx;
        ctx.fs = fs;
        ctx.voicing = &row;
        ctx.leveler = leveler;
        stage.controlTick(ctx);
    }
    float process(float x) { return cdvtest::runSample(stage, cdv::stereo(x, 0.0f))[0]; }
};

struct EqRig
{
    float fs;
    cdv::VoicingEq stage;

    // No control tick here, since the voicing row alone sets the EQ's filters. The rate argument
    // lets the response test run at 44100 as well as 48000.
    EqRig(const cdv::VoicingRow& row, float rate = 48000.0f) : fs(rate)
    {
        stage.prepare(fs);
        stage.reset();
        stage.setVoicing(row);
    }
    float process(float x) { return cdvtest::runSample(stage, cdv::stereo(x, 0.0f))[0]; }
};

// The voicing EQ's response worked out from the row's columns alone.
double eqResponseDb(const cdv::VoicingRow& c, double f, double fs)
{
    // The SVF warp clamps each frequency to 10 Hz .. 0.45 fs, and the one-pole coefficient clamps
    // to 1 Hz .. 0.45 fs, so columns beyond those ranges are modelled as clamped.
    const auto svfG = [&](double hz)
    { return std::tan(kPiD * std::clamp(hz, 10.0, 0.45 * fs) / fs); };
    const auto poleC = [&](double hz)
    { return 1.0 - std::exp(-2.0 * kPiD * std::clamp(hz, 1.0, 0.45 * fs) / fs); };
    // A column's dB counts 1.6 times: a 5 dB column becomes 8 dB, a linear gain of about 2.51.
    const auto gain = [](double db) { return std::pow(10.0, 1.6 * db / 20.0); };
    const double w = 2.0 * kPiD * f / fs;

    // The model is a high-pass with k = 1 / 0.707, multiplied by each section's response. The low
    // shelf adds (g - 1) times a one-pole low-pass, so it gives g at DC and 1 far above its
    // corner.
    Complex h = cdvtest::svfResponse(svfG(c[Column::hpFreq]), 1.0 / 0.707, w).high;
    h *= 1.0 + (gain(c[Column::lowShelfDb]) - 1.0) *
                   cdvtest::onePoleResponse(poleC(c[Column::lowShelfFreq]), w);
    const Column bells[3][3] = {{Column::bell1Freq, Column::bell1Db, Column::bell1Q},
                                {Column::bell2Freq, Column::bell2Db, Column::bell2Q},
                                {Column::bell3Freq, Column::bell3Db, Column::bell3Q}};
    for (const auto& b : bells)
    {
        // Q is floored at 0.05, so k is at most 20. Since k times the band output is 1 at the
        // centre, each bell's gain there is exactly g.
        const double k = 1.0 / std::max(double(c[b[2]]), 0.05);
        h *= 1.0 + (gain(c[b[1]]) - 1.0) * k * cdvtest::svfResponse(svfG(c[b[0]]), k, w).band;
    }
    // The high shelf uses the complement of the one-pole low-pass, so it gives 1 at DC and g at
    // the top.
    h *= 1.0 + (gain(c[Column::highShelfDb]) - 1.0) *
                   (1.0 - cdvtest::onePoleResponse(poleC(c[Column::highShelfFreq]), w));
    return toDb(std::abs(h));
}

} // namespace

TEST(PitchPeakTamer, LevelerAtZeroLeavesItOut)
{
    TamerRig rig(cdv::kPresets[0], 0.0f);
    EXPECT_EQ(rig.stage.strength(), 0.0f);
    EXPECT_FALSE(rig.stage.active());
    const auto in = cdvtest::sine(cdv::kPresets[0][Column::peakFreq1], rig.fs, 4800, 0.5f);
    for (float x : in)
        ASSERT_EQ(rig.process(x), x);
    // Not even listening: its envelopes and filters have not moved.
    EXPECT_EQ(rig.stage.getState().fullEnv.value[0], 0.0f);
    // bands[0] is the first channel's band filters, with one lane per band.
    for (int band = 0; band < cdv::PitchPeakTamer::kBands; ++band)
        EXPECT_EQ(rig.stage.getState().bands[0].ic1[band], 0.0f) << band;
}

TEST(PitchPeakTamer, RingingResonanceIsCutByTheStatedAmount)
{
    // A tone at a band's centre fills that band (k x band equals the input), so the band
    // envelope stands at 1 / 0.45 of the reference and the cut is min(0.7, P x (1/0.45 - 1)).
    const cdv::VoicingRow& row = cdv::kPresets[0];
    struct Case
    {
        int band;
        float leveler;
    };
    // The fourth band attacks faster than the reference, so it is checked at the full cut only.
    for (const Case c : {Case{0, 0.2f}, Case{0, 1.0f}, Case{1, 0.3f}, Case{1, 1.0f}, Case{2, 0.25f},
                         Case{2, 1.0f}, Case{3, 1.0f}})
    {
        TamerRig rig(row, c.leveler);
        // Strength is leveler times the row's peakStrength times 1.5, and a leveler of 1 gives the
        // largest.
        const float p = c.leveler * row[Column::peakStrength] * 1.5f;
        EXPECT_FLOAT_EQ(rig.stage.strength(), p);
        EXPECT_TRUE(rig.stage.active());
        // Worked example: with p = 0.3, the cut is 0.3 x 1.222 = 0.367, so the gain is 0.633. A
        // large p is capped at a 0.7 cut, leaving a gain of 0.3.
        const double cut = std::min(0.7, p * (1.0 / 0.45 - 1.0));
        const double measured =
            measureGain([&](float x) { return rig.process(x); },
                        row[cdv::columnAfter(Column::peakFreq1, c.band)], rig.fs);
        EXPECT_NEAR(measured, 1.0 - cut, 0.01) << "band " << c.band << " leveler " << c.leveler;
    }
}

TEST(PitchPeakTamer, BandsBelowTheReferenceAreNeverCut)
{
    // Low strings and high air sit outside every band: the full strength leaves them untouched.
    for (const float f : {150.0f, 9000.0f})
    {
        TamerRig rig(cdv::kPresets[6], 1.0f);
        // Preset 6 at full leveler has strength above 1, so even the strongest setting must pass
        // these tones bit for bit.
        ASSERT_GT(rig.stage.strength(), 1.0f);
        const auto in = cdvtest::sine(f, rig.fs, 24000, 0.5f);
        for (float x : in)
            ASSERT_EQ(rig.process(x), x) << f;
    }
}

TEST(PitchPeakTamer, SlicesRunAsSampleBySampleOnBothChannels)
{
    // Tones at two of the voicing's resonances, one per channel, so both lanes are cut.
    const cdv::VoicingRow& row = cdv::kPresets[0];
    TamerRig bySample(row, 1.0f), bySlice(row, 1.0f);
    const auto left = cdvtest::sine(row[Column::peakFreq1], bySample.fs, 9600, 0.5f);
    const auto right =
        cdvtest::sine(row[cdv::columnAfter(Column::peakFreq1, 2)], bySample.fs, 9600, 0.4f);
    double cut = 0.0;
    // The slice is processed in place, so v is both input and output. 9600 divides into 32-sample
    // slices, so no slice runs past the end.
    cdv::StereoSample v[32];
    for (size_t pos = 0; pos < left.size(); pos += 32)
    {
        for (size_t i = 0; i < 32; ++i)
            v[i] = cdv::stereo(left[pos + i], right[pos + i]);
        bySlice.stage.processSlice({v, v, 32, 2});
        for (size_t i = 0; i < 32; ++i)
        {
            const cdv::StereoSample expected =
                cdvtest::runSample(bySample.stage, cdv::stereo(left[pos + i], right[pos + i]));
            ASSERT_EQ(v[i][0], expected[0]) << pos + i;
            ASSERT_EQ(v[i][1], expected[1]) << pos + i;
            cut += std::fabs(left[pos + i] - v[i][0]) + std::fabs(right[pos + i] - v[i][1]);
        }
    }
    // The summed difference shows the tamer really cut both lanes, so the bit-for-bit match above
    // is not a trivial pass-through.
    EXPECT_GT(cut, 100.0);
}

TEST(VoicingEq, FlatGainsLeaveTheHighPassAlone)
{
    cdv::VoicingRow row = cdv::kPresets[3];
    for (const Column col : {Column::lowShelfDb, Column::bell1Db, Column::bell2Db, Column::bell3Db,
                             Column::highShelfDb})
        row[col] = 0.0f;
    EqRig rig(row);
    EXPECT_EQ(rig.stage.lowShelfGain(), 1.0f);
    EXPECT_EQ(rig.stage.highShelfGain(), 1.0f);
    for (int i = 0; i < cdv::VoicingEq::kBells; ++i)
        EXPECT_EQ(rig.stage.bellGain(i), 1.0f);

    cdv::Svf highPass;
    // The reference high-pass uses the engine's float kPi and float coefficients, so with every
    // gain at 1 the EQ must equal it to the bit.
    highPass.setCoefficients(std::tan(cdv::kPi * row[Column::hpFreq] / rig.fs), 1.0f / 0.707f);
    for (const float x : cdvtest::noise(24000, 0.5f))
    {
        highPass.process(x);
        ASSERT_EQ(rig.process(x), highPass.high);
    }
}

TEST(VoicingEq, EachVoicingsResponseAgreesWithItsColumns)
{
    for (const float fs : {44100.0f, 48000.0f})
        for (int p = 0; p < cdv::kNumPresets; ++p)
        {
            const cdv::VoicingRow& row = cdv::kPresets[p];
            for (const double f :
                 {40.0, double(row[Column::lowShelfFreq]), double(row[Column::bell1Freq]),
                  double(row[Column::bell2Freq]), double(row[Column::bell3Freq]),
                  double(row[Column::highShelfFreq]), 16000.0})
            {
                EqRig rig(row, fs);
                // Each frequency gets a fresh rig, so no state carries over from the previous
                // measurement.
                const double measured =
                    toDb(measureGain([&](float x) { return rig.process(x); }, f, fs));
                EXPECT_NEAR(measured, eqResponseDb(row, f, fs), 0.02)
                    << "voicing " << p << " at " << f << " Hz, fs " << fs;
            }
        }
}

TEST(VoicingEq, BellQualityIsFlooredAtOneTwentieth)
{
    cdv::VoicingRow row = cdv::kPresets[0];
    // Both a Q of 0.01 and a Q of 0 fall to the 0.05 floor, giving k = 20.
    row[Column::bell1Q] = 0.01f;
    row[Column::bell2Q] = 0.0f;
    EqRig rig(row);
    for (int c = 0; c < 2; ++c)
    {
        // Lane i + 1 of a channel's filters is bell i.
        EXPECT_FLOAT_EQ(rig.stage.getState().filters[c].k[1], 20.0f);
        EXPECT_FLOAT_EQ(rig.stage.getState().filters[c].k[2], 20.0f);
        EXPECT_FLOAT_EQ(rig.stage.getState().filters[c].k[3], 1.0f / row[Column::bell3Q]);
    }
}

TEST(VoicingEq, SlicesInEitherWidthRunAsSampleBySample)
{
    // Stereo slices run the channels side by side, mono slices the one channel's filters as a
    // pipeline; a stream that changes width between slices must still give the first channel,
    // bit for bit, what the stage gives sample by sample. Slices of every length up to 32.
    const cdv::VoicingRow& row = cdv::kPresets[4];
    EqRig bySample(row), bySlice(row);
    const auto left = cdvtest::noise(9600, 0.5f, 11u);
    const auto right = cdvtest::noise(9600, 0.5f, 12u);
    cdv::StereoSample v[32];
    size_t pos = 0;
    for (int slice = 0; pos < left.size(); ++slice)
    {
        // Slice lengths cycle 1, 2, .. 32, and the last slice is clipped to the samples left.
        const int n = static_cast<int>(std::min<size_t>(1 + slice % 32, left.size() - pos));
        // Width alternates every seven slices: slices 0 to 6 are stereo, 7 to 13 mono, 14 to 20
        // stereo again.
        const int numChannels = (slice / 7) % 2 == 0 ? 2 : 1;
        for (int i = 0; i < n; ++i)
            v[i] = cdv::stereo(left[pos + size_t(i)], right[pos + size_t(i)]);
        bySlice.stage.processSlice({v, v, n, numChannels});
        for (int i = 0; i < n; ++i)
        {
            const size_t at = pos + size_t(i);
            const cdv::StereoSample expected =
                cdvtest::runSample(bySample.stage, cdv::stereo(left[at], right[at]));
            ASSERT_EQ(v[i][0], expected[0]) << at << " in a slice of " << numChannels;
            // The second channel is compared only in the first stereo run, slices 0 to 6, before
            // any mono slice.
            if (numChannels == 2 && slice < 7)
                ASSERT_EQ(v[i][1], expected[1]) << at;
        }
        pos += size_t(n);
    }
}
