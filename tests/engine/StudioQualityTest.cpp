#include "engine/StudioQuality.h"
#include "StageRig.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{

struct QualityRig : cdvtest::StageRig
{
    QualityRig(const cdv::VoicingRow& r, float q) : StageRig(r)
    {
        quality = q;
        stage.prepare(fs);
        stage.reset();
        stage.setVoicing(row);
    }

    // A guitar averaging -18 dB with no leveler gain, and the given clean-up activity. The
    // input goes to the left lane, right (if given, else silence) to the right lane; returns
    // the lane `read`.
    std::vector<float> run(const std::vector<float>& input, float activity = 0.0f,
                           const std::vector<float>& right = {}, int read = 0)
    {
        std::vector<float> out;
        out.reserve(input.size());
        for (size_t n = 0; n < input.size(); ++n)
        {
            if (tickDue())
                stage.controlTick(context(), 0.0f, -18.0f, activity);
            const float r = right.empty() ? 0.0f : right[n];
            out.push_back(cdvtest::runSample(stage, cdv::stereo(input[n], r))[read]);
        }
        return out;
    }

    cdv::StudioQuality stage;
};

using Complex = std::complex<double>;

// Frequency responses of the studio EQ's sections, from their transfer functions.
Complex onePoleLowPass(double cutoff, double f, double fs)
{
    const double c = 1.0 - std::exp(-2.0 * M_PI * cutoff / fs);
    const Complex zInv = std::polar(1.0, -2.0 * M_PI * f / fs);
    return c / (1.0 - (1.0 - c) * zInv);
}

Complex bell(double centre, double k, double gain, double f, double fs)
{
    // Trapezoidal integrators: s = (z - 1) / (z + 1) / tan(pi centre / fs), unit centre.
    const Complex z = std::polar(1.0, 2.0 * M_PI * f / fs);
    const Complex s = (z - 1.0) / ((z + 1.0) * std::tan(M_PI * centre / fs));
    return 1.0 + (gain - 1.0) * k * s / (s * s + k * s + 1.0);
}

double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

} // namespace

TEST(StudioQuality, QualityZeroIsTransparentAndTheTiltReturnsToZero)
{
    QualityRig rig(cdv::kPresets[2], 1.0f);
    rig.run(cdvtest::noise(48000, 0.3f));
    // No activity: the tilt heads for 1.5 x q dB with a 0.5 s time constant.
    EXPECT_NEAR(rig.stage.tiltDb(), 1.5f * (1.0f - std::exp(-2.0f)), 0.01f);

    rig.quality = 0.0f;
    rig.stage.beginBlock();
    const auto input = cdvtest::noise(96000, 0.3f, 99u);
    EXPECT_EQ(rig.run(input), input);
    EXPECT_FALSE(rig.stage.active());
    EXPECT_EQ(rig.stage.blockMaxHarmonicsLevel(2), 0.0f);
    EXPECT_NEAR(rig.stage.tiltDb(), 1.3f * std::exp(-4.0f), 0.01f);
}

TEST(StudioQuality, SilenceGivesNoHarmonicOutputFromTheFirstSample)
{
    // After a reset the clipper already rests at its bias: silence in is silence out, with no
    // settling click of harmonics (which the meter would show too), in either width.
    for (int p = 0; p < cdv::kNumPresets; ++p)
        for (int channels : {2, 1})
        {
            QualityRig rig(cdv::kPresets[p], 1.0f);
            rig.stage.beginBlock();
            float largest = 0.0f;
            for (int n = 0; n < 4800; ++n)
            {
                if (rig.tickDue())
                    rig.stage.controlTick(rig.context(), 0.0f, -18.0f, 0.0f);
                const cdv::StereoSample y =
                    cdvtest::runSample(rig.stage, cdv::splat(0.0f), channels);
                largest = std::max(largest, std::fabs(y[0]));
            }
            EXPECT_LT(largest, 1e-7f) << "voicing " << p << ", channels " << channels;
            EXPECT_LT(rig.stage.blockMaxHarmonicsLevel(channels), 1e-5f)
                << "voicing " << p << ", channels " << channels;
        }
}

TEST(StudioQuality, ExciterAddsHarmonicsAboveItsBand)
{
    // A 4 kHz tone is above the exciter's input high-pass: the harmonics meter rises and the
    // output gains content at 8 and 12 kHz that the input lacks.
    QualityRig rig(cdv::kPresets[0], 1.0f);
    const auto input = cdvtest::sine(4000.0f, 48000.0f, 96000, 0.3f);
    const auto out = rig.run(input, 1.0f);
    EXPECT_GT(rig.stage.blockMaxHarmonicsLevel(1), 0.1f);
    EXPECT_LT(cdvtest::toneAmplitude(input, 8000.0f, 48000.0f), 1e-5);
    EXPECT_GT(cdvtest::toneAmplitude(out, 8000.0f, 48000.0f) +
                  cdvtest::toneAmplitude(out, 12000.0f, 48000.0f),
              1e-3);

    // The meter reads the channels in use only: the tone in the right lane alone shows in
    // stereo, but a mono block reads the left lane alone.
    QualityRig right(cdv::kPresets[0], 1.0f);
    right.run(std::vector<float>(input.size(), 0.0f), 1.0f, input, 1);
    EXPECT_GT(right.stage.blockMaxHarmonicsLevel(2), 0.1f);
    EXPECT_LT(right.stage.blockMaxHarmonicsLevel(1), 1e-3f);
}

TEST(StudioQuality, StudioEqGainsAtFullQuality)
{
    // Voicing 0: body bell at 240 + 40 = 280 Hz, air shelf corner 8000 + 1500 Hz. At q = 1
    // the sections give +1.5 dB low shelf, -2.5 dB body, +2.5 dB presence, +5 dB air.
    const float fs = 48000.0f;
    const double lowShelfGain = dbToGain(1.5), bodyGain = dbToGain(-2.5),
                 presenceGain = dbToGain(2.5), airGain = dbToGain(5.0);
    for (float f : {20.0f, 280.0f, 1000.0f, 3600.0f, 9500.0f, 16000.0f})
    {
        QualityRig rig(cdv::kPresets[0], 1.0f);
        rig.run(std::vector<float>(32, 0.0f)); // one tick sets the gains
        const auto input = cdvtest::sine(f, fs, 96000, 0.25f);
        std::vector<float> out;
        for (float x : input)
            out.push_back(rig.stage.studioEq(cdv::stereo(x, 0.0f))[0]);

        const Complex response = (1.0 + (lowShelfGain - 1.0) * onePoleLowPass(95.0, f, fs)) *
                                 bell(280.0, 1.0, bodyGain, f, fs) *
                                 bell(3600.0, 1.0 / 0.7, presenceGain, f, fs) *
                                 (1.0 + (airGain - 1.0) * (1.0 - onePoleLowPass(9500.0, f, fs)));
        const double measuredDb = 20.0 * std::log10(cdvtest::toneAmplitude(out, f, fs) / 0.25);
        EXPECT_NEAR(measuredDb, 20.0 * std::log10(std::abs(response)), 0.01) << f << " Hz";
    }

    // At DC only the low shelf acts: exactly its gain.
    QualityRig rig(cdv::kPresets[0], 1.0f);
    rig.run(std::vector<float>(32, 0.0f));
    float y = 0.0f;
    for (int n = 0; n < 48000; ++n)
        y = rig.stage.studioEq(cdv::stereo(0.25f, 0.0f))[0];
    EXPECT_NEAR(y / 0.25f, dbToGain(1.5), 1e-5);
}

TEST(StudioQuality, AutoTiltLearnsOnlyWhileThePlayerPlays)
{
    // Voicing 0 aims at a high-to-low balance of -16 dB. A dark tone asks for the most
    // brightening (5 + 1.5 dB), a bright one for the most darkening (-3.5 dB); without
    // activity the tilt heads for 1.5 dB whatever the tone. q = 1, 3 s = 6 time constants.
    // The balance is the left channel's: a tone of the other colour on the right is ignored.
    struct Case
    {
        float freq;
        float activity;
        float tiltDb;
        float rightFreq; // 0: the right lane is silent
    };
    for (const Case& c : {Case{150.0f, 1.0f, 6.5f, 0.0f}, Case{12000.0f, 1.0f, -3.5f, 0.0f},
                          Case{150.0f, 0.0f, 1.5f, 0.0f}, Case{12000.0f, 0.0f, 1.5f, 0.0f},
                          Case{150.0f, 1.0f, 6.5f, 12000.0f}, Case{12000.0f, 1.0f, -3.5f, 150.0f}})
    {
        QualityRig rig(cdv::kPresets[0], 1.0f);
        const std::vector<float> right = c.rightFreq > 0.0f
                                             ? cdvtest::sine(c.rightFreq, 48000.0f, 144000, 0.3f)
                                             : std::vector<float>{};
        rig.run(cdvtest::sine(c.freq, 48000.0f, 144000, 0.3f), c.activity, right);
        EXPECT_NEAR(rig.stage.tiltDb(), c.tiltDb * (1.0f - std::exp(-6.0f)), 0.05f)
            << c.freq << " Hz, activity " << c.activity << ", right " << c.rightFreq << " Hz";
    }
}

TEST(StudioQuality, SlicesInEitherWidthRunAsSampleBySample)
{
    // Mono slices run the exciter filters and the studio bells as a pipeline, stereo slices
    // the channels side by side; a stream that changes width between slices must still give
    // the first channel, bit for bit, what the stage gives sample by sample, harmonics meter
    // included. Plucks loud enough to drive the clipper, slices of every length up to 32.
    const cdv::VoicingRow& row = cdv::kPresets[3];
    QualityRig bySample(row, 1.0f), bySlice(row, 1.0f);
    const auto left = cdvtest::noise(9600, 0.6f, 21u);
    const auto right = cdvtest::noise(9600, 0.6f, 22u);
    cdv::StereoSample v[32];
    size_t pos = 0;
    for (int slice = 0; pos < left.size(); ++slice)
    {
        const int n = static_cast<int>(std::min<size_t>(1 + slice % 32, left.size() - pos));
        const int numChannels = (slice / 5) % 2 == 0 ? 1 : 2;
        // Both rigs tick at the same samples: at every slice start.
        bySlice.stage.controlTick(bySlice.context(), 0.0f, -18.0f, 1.0f);
        bySample.stage.controlTick(bySample.context(), 0.0f, -18.0f, 1.0f);
        bySlice.stage.beginBlock();
        bySample.stage.beginBlock();
        for (int i = 0; i < n; ++i)
            v[i] = cdv::stereo(left[pos + size_t(i)], right[pos + size_t(i)]);
        bySlice.stage.processSlice({v, v, n, numChannels});
        for (int i = 0; i < n; ++i)
        {
            const size_t at = pos + size_t(i);
            const cdv::StereoSample expected =
                cdvtest::runSample(bySample.stage, cdv::stereo(left[at], right[at]));
            ASSERT_EQ(v[i][0], expected[0]) << at << " in a slice of " << numChannels;
        }
        ASSERT_EQ(bySlice.stage.blockMaxHarmonicsLevel(1), bySample.stage.blockMaxHarmonicsLevel(1))
            << pos;
        pos += size_t(n);
    }
    EXPECT_GT(bySlice.stage.blockMaxHarmonicsLevel(1), 0.0f);
}
