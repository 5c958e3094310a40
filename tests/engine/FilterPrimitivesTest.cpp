/*
 * Checks the engine's filter primitives against closed-form responses, their own formulas and each
 * other. Sine gains come from measureGain in FrequencyResponse.h and are compared in decibels with
 * the analytic state-variable and one-pole responses. Clamp helpers are compared with their
 * formulas, and the band split is checked to sum back to its input. Paired and stereo versions are
 * checked bit for bit against the single-channel primitives. Every measurement gets its own filter
 * object, since measureGain drives a stateful lambda.
 */
#include "engine/FilterPrimitives.h"
#include "FrequencyResponse.h"
#include "TestSignals.h"
#include "engine/BandSplit.h"
#include "engine/SoftClip.h"
#include "engine/StereoSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using cdvtest::Complex;
using cdvtest::measureGain;
using cdvtest::toDb;

namespace
{

constexpr double kFs = 48000.0;
constexpr double kPiD = 3.14159265358979323846;

// Hertz to radians per sample; for example, 12000 Hz at 48 kHz gives pi/2.
double omega(double f, double fs = kFs)
{
    return 2.0 * kPiD * f / fs;
}

} // namespace

TEST(FilterPrimitives, SvfOutputsMatchTheAnalyticResponse)
{
    struct Case
    {
        float centre, k;
    };
    // The damping k sets Q = 1/k in the analytic denominator s^2 + k s + 1, so these cases cover Q
    // of about 0.71, 3.5, 0.5 and 16, at centres from 100 Hz to 15 kHz.
    for (const Case c : {Case{100.0f, 1.4142135f}, Case{1000.0f, 0.2857143f}, Case{5000.0f, 2.0f},
                         Case{15000.0f, 0.0625f}})
    {
        const float g = cdv::prewarp(c.centre, static_cast<float>(kFs));
        // Probes sit below, at and above the centre, so each output is checked on both slopes as
        // well as at its peak.
        for (const double probe : {0.5 * c.centre, double(c.centre), 1.7 * c.centre})
        {
            const auto expected = cdvtest::svfResponse(g, c.k, omega(probe));
            // Three filters, one per output, so each measurement starts from rest instead of from
            // another measurement's state.
            cdv::Svf lp, bp, hp;
            for (cdv::Svf* f : {&lp, &bp, &hp})
                f->setCoefficients(g, c.k);
            const double low = measureGain(
                [&](float x)
                {
                    lp.process(x);
                    return lp.low;
                },
                probe, kFs);
            const double band = measureGain(
                [&](float x)
                {
                    bp.process(x);
                    return bp.normBand();
                },
                probe, kFs);
            const double high = measureGain(
                [&](float x)
                {
                    hp.process(x);
                    return hp.high;
                },
                probe, kFs);
            SCOPED_TRACE(::testing::Message() << "centre " << c.centre << " probe " << probe);
            EXPECT_NEAR(toDb(low), toDb(std::abs(expected.low)), 0.02);
            // normBand is compared with k times the analytic band output. At the centre s = j, so
            // den = jk, band = 1/k and the scaled value is 1, which the check below requires.
            EXPECT_NEAR(toDb(band), toDb(std::abs(double(c.k) * expected.band)), 0.02);
            EXPECT_NEAR(toDb(high), toDb(std::abs(expected.high)), 0.02);
            if (probe == c.centre) // normalised band: unity at the centre
                EXPECT_NEAR(toDb(band), 0.0, 0.01);
        }
    }
}

TEST(FilterPrimitives, BellAndNotchDepthAtTheCentre)
{
    const float fs = static_cast<float>(kFs);
    for (const float gain : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f})
    {
        cdv::Svf f;
        f.tune(800.0f, 1.0f / 3.0f, fs);
        // The bell at the centre should give exactly the requested linear gain; gain 0 has no
        // finite dB and is tested as a deep notch instead.
        const double measured = measureGain([&](float x) { return f.bell(x, gain); }, 800.0, kFs);
        if (gain == 0.0f)
            EXPECT_LT(toDb(measured), -60.0); // a full notch
        else
            EXPECT_NEAR(toDb(measured), toDb(gain), 0.01) << "gain " << gain;
    }
    // Away from the centre a narrow cut leaves the signal nearly alone.
    cdv::Svf f;
    // With k = 1/16 (Q = 16), a probe at 2000 Hz, 2.5 times the centre, should lie outside the
    // notch.
    f.tune(800.0f, 1.0f / 16.0f, fs);
    EXPECT_NEAR(toDb(measureGain([&](float x) { return f.bell(x, 0.0f); }, 2000.0, kFs)), 0.0, 0.1);
}

TEST(FilterPrimitives, OnePoleCornerAndShelves)
{
    const float fs = static_cast<float>(kFs);
    const float corner = 200.0f;
    // One coefficient c is shared by the low-pass and both shelves; its analytic response is c /
    // (1 - (1 - c) e^-jw).
    const float c = cdv::onePole(corner, fs);

    // Low-pass: -3 dB at the corner, analytic elsewhere.
    for (const double probe : {20.0, 200.0, 2000.0, 15000.0})
    {
        cdv::OnePoleLowPass lp;
        lp.c = c;
        const double measured = measureGain([&](float x) { return lp.process(x); }, probe, kFs);
        EXPECT_NEAR(toDb(measured), toDb(std::abs(cdvtest::onePoleResponse(c, omega(probe)))), 0.01)
            << probe;
        // 200.0 is exactly representable, so the double probe compares equal to the float corner.
        if (probe == corner)
            EXPECT_NEAR(toDb(measured), -3.01, 0.05);
    }

    // Shelves: the full gain below (low) or above (high) the corner, unity on the other side.
    for (const float gain : {0.5f, 2.0f})
    {
        cdv::OnePoleLowPass low, high;
        low.c = high.c = c;
        for (const double probe : {10.0, 200.0, 18000.0})
        {
            const Complex lpResp = cdvtest::onePoleResponse(c, omega(probe));
            // A one-second run leaves five cycles of the 10 Hz probe in the measured half, instead
            // of 2.5 with the default half second.
            const double lowMeasured =
                measureGain([&](float x) { return low.lowShelf(x, gain); }, probe, kFs, 1.0);
            const double highMeasured =
                measureGain([&](float x) { return high.highShelf(x, gain); }, probe, kFs, 1.0);
            // Both shelves are modelled from the low-pass response H: low = 1 + (gain - 1) H and
            // high = 1 + (gain - 1)(1 - H). So the low shelf reaches gain at DC and the high shelf
            // near Nyquist.
            EXPECT_NEAR(toDb(lowMeasured), toDb(std::abs(1.0 + (double(gain) - 1.0) * lpResp)),
                        0.01);
            EXPECT_NEAR(toDb(highMeasured),
                        toDb(std::abs(1.0 + (double(gain) - 1.0) * (1.0 - lpResp))), 0.01);
        }
        // DC settles on the shelf gain exactly.
        cdv::OnePoleLowPass dc;
        dc.c = c;
        float y = 0.0f;
        // One second of unit DC, far longer than the 200 Hz corner needs to settle.
        for (int i = 0; i < 48000; ++i)
            y = dc.lowShelf(1.0f, gain);
        EXPECT_NEAR(y, gain, 4e-6f);
    }
}

TEST(FilterPrimitives, EnvelopeFollowerTimeConstants)
{
    const float fs = 48000.0f;
    cdv::EnvelopeFollower env;
    // At 48 kHz the 1 ms attack is 48 samples and the 60 ms release is 2880 samples, matching the
    // loop lengths below.
    env.setTimes(0.001f, 0.060f, fs);
    // One attack time constant of a unit step covers 1 - 1/e; one release constant leaves 1/e.
    for (int i = 0; i < 48; ++i)
        env.process(1.0f);
    EXPECT_NEAR(env.value, 1.0f - std::exp(-1.0f), 1e-4f);
    // A further second of input brings the value to 1 first, so the release starts from a known
    // level.
    for (int i = 0; i < 48000; ++i)
        env.process(1.0f);
    for (int i = 0; i < 2880; ++i)
        env.process(0.0f);
    EXPECT_NEAR(env.value, std::exp(-1.0f), 1e-4f);
}

TEST(FilterPrimitives, AllPassIsFlatWithQuarterTurnAtTheCorner)
{
    const float fs = static_cast<float>(kFs);
    for (const double probe : {100.0, 1200.0, 10000.0})
    {
        cdv::FirstOrderAllPass ap;
        ap.tune(1200.0f, fs);
        EXPECT_NEAR(toDb(measureGain([&](float x) { return ap.process(x); }, probe, kFs)), 0.0,
                    0.01);
    }
    // Phase at the corner: a unit cosine comes out as a sine of opposite sign (-90 degrees).
    cdv::FirstOrderAllPass ap;
    ap.tune(1200.0f, fs);
    // One second of a 1200 Hz cosine; only the second half is projected, so the start-up transient
    // is left out.
    const int n = 48000;
    double inPhase = 0.0, quadrature = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double ph = omega(1200.0) * i;
        const float y = ap.process(static_cast<float>(std::cos(ph)));
        if (i >= n / 2)
        {
            inPhase += y * std::cos(ph);
            quadrature += y * std::sin(ph);
        }
    }
    // atan2 of the sine and cosine projections gives the output's phase relative to the input;
    // pi/2 means the output follows the sine term.
    EXPECT_NEAR(std::atan2(quadrature, inPhase), kPiD / 2.0, 1e-3);
}

TEST(FilterPrimitives, FrequencyAndTimeClamps)
{
    struct Case
    {
        const char* what;
        float actual, expected;
    };
    // The upper clamp at 0.45 of a 44.1 kHz rate.
    const float top441 = 0.45f * 44100.0f; // 19845 Hz
    // Each case pairs a call with the value its clamp implies. Prewarp has a 10 Hz floor and the
    // one-pole a 1 Hz floor, and both have a 0.45 fs ceiling. Zero or tiny time constants give a
    // coefficient of 0, and a one-sample ramp gives 1 - 1/e.
    const Case cases[] = {
        {"svf below 10 Hz", cdv::prewarp(3.0f, 48000.0f), cdv::prewarp(10.0f, 48000.0f)},
        {"svf at 0 Hz", cdv::prewarp(0.0f, 48000.0f), cdv::prewarp(10.0f, 48000.0f)},
        {"svf above 0.45 fs", cdv::prewarp(30000.0f, 44100.0f),
         std::tan(cdv::kPi * top441 / 44100.0f)},
        {"one-pole below 1 Hz", cdv::onePole(0.25f, 48000.0f), cdv::onePole(1.0f, 48000.0f)},
        {"one-pole above 0.45 fs", cdv::onePole(40000.0f, 44100.0f),
         1.0f - std::exp(-cdv::kTwoPi * top441 / 44100.0f)},
        {"unclamped svf keeps low frequencies", cdv::prewarpUnclamped(5.0f, 48000.0f),
         std::tan(cdv::kPi * 5.0f / 48000.0f)},
        {"split filters meet at 8 kHz", cdv::prewarpUnclamped(5000.0f, 8000.0f),
         cdv::prewarpUnclamped(9000.0f, 8000.0f)},
        {"zero time constant", cdv::timeCoef(0.0f, 48000.0f), 0.0f},
        {"time constant under 1e-4 samples", cdv::timeCoef(1e-9f, 48000.0f), 0.0f},
        {"ramp of one sample", cdv::rampCoef(1.0f / 48000.0f, 48000.0f), 1.0f - std::exp(-1.0f)},
    };
    // EXPECT_FLOAT_EQ allows a few units in the last place, so the clamps must match their
    // formulas almost exactly.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.actual, c.expected) << c.what;
    // Even the unclamped prewarp caps at 0.45 fs: 9000 Hz at 8 kHz lands on 3600 Hz, and so does
    // 5000 Hz in the case above.
    EXPECT_FLOAT_EQ(cdv::prewarpUnclamped(9000.0f, 8000.0f),
                    std::tan(cdv::kPi * 3600.0f / 8000.0f));
}

TEST(FilterPrimitives, BandSplitSumsBackToItsInput)
{
    // The 8 kHz rate puts some crossovers near the upper frequency clamp.
    for (const float fs : {8000.0f, 44100.0f, 96000.0f})
    {
        cdv::BandSplit split[2];
        split[0].prepare(fs);
        split[1].prepare(fs);
        auto x = cdvtest::noise(static_cast<int>(fs), 0.5f);
        // A tone riding on the noise in the left channel, so the low crossovers carry signal
        // too; other noise alone in the right.
        const auto tone = cdvtest::sine(90.0f, fs, static_cast<int>(fs), 0.4f);
        // A different seed, so the two channels carry uncorrelated noise.
        const auto other = cdvtest::noise(static_cast<int>(fs), 0.5f, 77u);
        double worst = 0.0;
        // Energy is summed for the left channel only; that channel carries the 90 Hz tone for the
        // low bands.
        std::vector<double> bandEnergy(cdv::BandSplit::kBands, 0.0);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float in[2] = {x[i] + tone[i], other[i]};
            for (int c = 0; c < 2; ++c)
            {
                float bands[cdv::BandSplit::kBands];
                split[c].split(in[c], bands);
                double sum = 0.0;
                for (int l = 0; l < cdv::BandSplit::kBands; ++l)
                {
                    sum += bands[l];
                    if (c == 0)
                        bandEnergy[static_cast<size_t>(l)] += double(bands[l]) * bands[l];
                }
                // The largest absolute gap between the band sum and the input, over both channels
                // and all samples.
                worst = std::max(worst, std::fabs(sum - double(in[c])));
            }
        }
        EXPECT_LT(worst, 1e-6) << fs; // float rounding only
        // The split really splits: every band carries part of the signal.
        for (double e : bandEnergy)
            EXPECT_GT(e, 0.0) << fs;
    }
}

TEST(FilterPrimitives, PairedFiltersComputeEachLaneAsTheSingleChannelOnes)
{
    // The same coefficients in both lanes, different signals: each lane must give, bit for bit,
    // what the single-channel primitive gives on that channel's signal.
    const float fs = static_cast<float>(kFs);
    const auto left = cdvtest::noise(4800, 0.7f, 3u);
    auto right = cdvtest::sine(440.0f, fs, 4800, 0.9f);
    // Samples 2000 to 2399 of the right lane are zeroed.
    for (size_t i = 2000; i < 2400; ++i)
        right[i] = 0.0f; // a gap, so the envelope's release path runs in one lane only

    cdv::Svf svf[2];
    cdv::StereoSvf svfPair;
    cdv::OnePoleLowPass shelf[2];
    cdv::StereoOnePole shelfPair;
    cdv::EnvelopeFollower env[2];
    cdv::StereoEnvelope envPair;
    for (cdv::Svf& f : svf)
        f.setCoefficients(cdv::prewarp(1500.0f, fs), 0.7f);
    svfPair.setCoefficients(cdv::prewarp(1500.0f, fs), 0.7f);
    for (cdv::OnePoleLowPass& f : shelf)
        f.c = cdv::onePole(300.0f, fs);
    shelfPair.setCoefficient(cdv::onePole(300.0f, fs));
    for (cdv::EnvelopeFollower& e : env)
        e.setTimes(0.001f, 0.02f, fs);
    envPair.setTimes(0.001f, 0.02f, fs);

    for (size_t i = 0; i < left.size(); ++i)
    {
        const cdv::StereoSample in = cdv::stereo(left[i], right[i]);
        const auto o = svfPair.step(in);
        // A bell boost built from the paired normalised band output; the single-channel side below
        // builds it the same way.
        const cdv::StereoSample bell = svfPair.normBand(o) * 0.5f + in;
        const cdv::StereoSample shelved = shelfPair.highShelf(in, 2.0f);
        const cdv::StereoSample followed = envPair.process(cdv::magnitude(in));
        // Doubling the input drives the soft clip into its curved region.
        const cdv::StereoSample clipped = cdv::cubicSoftClip(2.0f * in);
        const cdv::StereoSample integral = cdv::cubicSoftClipIntegral(2.0f * in);
        for (int c = 0; c < 2; ++c)
        {
            const float x = c == 0 ? left[i] : right[i];
            const auto s = svf[c].step(x);
            // ASSERT stops at the first differing sample, naming the index and lane.
            ASSERT_EQ(o.low[c], s.low) << i << " lane " << c;
            ASSERT_EQ(o.band[c], s.band) << i << " lane " << c;
            ASSERT_EQ(o.high[c], s.high) << i << " lane " << c;
            ASSERT_EQ(bell[c], svf[c].normBand(s) * 0.5f + x) << i << " lane " << c;
            ASSERT_EQ(shelved[c], shelf[c].highShelf(x, 2.0f)) << i << " lane " << c;
            ASSERT_EQ(followed[c], env[c].process(std::fabs(x))) << i << " lane " << c;
            ASSERT_EQ(clipped[c], cdv::cubicSoftClip(2.0f * x)) << i << " lane " << c;
            ASSERT_EQ(integral[c], cdv::cubicSoftClipIntegral(2.0f * x)) << i << " lane " << c;
        }
    }
}

TEST(FilterPrimitives, LaneMinMaxAndClampAnswerAsTheStandardOnes)
{
    // Lane by lane the same answers as std::min, std::max and std::clamp, NaN included (which
    // argument a NaN comparison falls back to decides what a NaN lane carries on).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {-2.0f, -0.0f, 0.0f, 0.5f, 3.0f, nan};
    // Two NaNs count as equal, and signbit tells -0 from +0, so a min that returns the wrong zero
    // fails.
    const auto same = [](float a, float b)
    { return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b)); };
    for (const float a : values)
        for (const float b : values)
        {
            // vb swaps the lanes of va, so each pair is tried in both argument orders within one
            // call.
            const cdv::StereoSample va = cdv::stereo(a, b), vb = cdv::stereo(b, a);
            const cdv::StereoSample lo = cdv::lesser(va, vb), hi = cdv::greater(va, vb);
            // splat puts the same bound in every lane.
            const cdv::StereoSample clamped = cdv::clampTo(va, cdv::splat(-1.0f), cdv::splat(1.0f));
            const cdv::StereoSample mag = cdv::magnitude(va);
            for (int c = 0; c < 2; ++c)
            {
                const float x = va[c], y = vb[c];
                EXPECT_TRUE(same(lo[c], std::min(x, y))) << x << ", " << y;
                EXPECT_TRUE(same(hi[c], std::max(x, y))) << x << ", " << y;
                EXPECT_TRUE(same(cdv::lesser(x, y), std::min(x, y))) << x << ", " << y;
                EXPECT_TRUE(same(cdv::greater(x, y), std::max(x, y))) << x << ", " << y;
                EXPECT_TRUE(same(clamped[c], std::clamp(x, -1.0f, 1.0f))) << x;
                EXPECT_TRUE(same(mag[c], std::fabs(x))) << x;
            }
        }
}
