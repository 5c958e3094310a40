/*
 * Checks the loudness meter against figures worked out independently. Steady sines are compared
 * with a closed-form loudness built from the weighting filter's frequency response. Recorded
 * guitar excerpts are compared with themselves under gain, block size and measure selection. Each
 * test holds a signal as separate float vectors, and measure() streams them into a fresh meter
 * block by block through a per-channel pointer array, reading figures() once at the end. The tests
 * also pin down gating of quiet passages, loudness range, inter-sample true peak, silence, and
 * meters that cannot be set up, which read NaN instead of failing.
 */
#include "LoudnessMeter.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

using namespace cdvrender;

namespace
{

// Every helper defaults to this rate, and the weighting coefficients below hold only at 48 kHz, so
// the sine expectations assume it.
constexpr double kRate = 48000.0;

// A signal as separate channels, the way the renderer holds its blocks.
using Channels = std::vector<std::vector<float>>;

// Writes the same sample to every channel, so a multi-channel sine is fully correlated. The phase
// shifts the start, which the true-peak cases use to put peaks between samples. The length is
// truncated: 5 s at 48 kHz gives 240000 samples.
Channels sine(int channels, double frequency, double seconds, double amplitude, double phase = 0.0,
              double rate = kRate)
{
    const auto n = static_cast<size_t>(seconds * rate);
    Channels signal(static_cast<size_t>(channels), std::vector<float>(n));
    for (size_t i = 0; i < n; ++i)
    {
        const auto x = static_cast<float>(
            amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate + phase));
        for (auto& channel : signal)
            channel[i] = x;
    }
    return signal;
}

// Copies each channel of a JUCE buffer into its own vector, so recorded excerpts can go through
// measure() like the synthetic sines.
Channels fromBuffer(const juce::AudioBuffer<float>& audio)
{
    Channels signal;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        signal.emplace_back(audio.getReadPointer(c),
                            audio.getReadPointer(c) + audio.getNumSamples());
    return signal;
}

// Feeds consecutive blocks of blockSize samples, the last one shorter when the length is not a
// multiple: 20 s at 48 kHz is 960000 samples, 234 blocks of 4096 and a final one of 1536. The
// pointer array is re-aimed at each block's start on every channel, because add takes one pointer
// per channel and a count. front() supplies the length, so at least one channel is required.
LoudnessFigures measure(const Channels& signal, int blockSize = 4096, double rate = kRate,
                        LoudnessMeter::Measures measures = LoudnessMeter::Measures::everything)
{
    LoudnessMeter meter(static_cast<int>(signal.size()), rate, measures);
    const auto length = signal.front().size();
    std::vector<const float*> pointers(signal.size());
    for (size_t start = 0; start < length; start += static_cast<size_t>(blockSize))
    {
        for (size_t c = 0; c < signal.size(); ++c)
            pointers[c] = signal[c].data() + start;
        meter.add(pointers.data(),
                  static_cast<int>(std::min(length - start, static_cast<size_t>(blockSize))));
    }
    return meter.figures();
}

// Power gain of the loudness weighting at a frequency: the pre-filter (a high shelf for the
// head) and the high-pass, with their published coefficients for 48 kHz.
double weightingPowerGain(double frequency)
{
    // z1 is e^(-jω) for this frequency at 48 kHz, so each biquad's numerator over denominator in
    // powers of z1 is its complex response. std::norm of the product is the squared magnitude,
    // which is the power gain.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * frequency / kRate);
    const std::complex<double> z2 = z1 * z1;
    const auto shelf = (1.53512485958697 - 2.69169618940638 * z1 + 1.19839281085285 * z2) /
                       (1.0 - 1.69065929318241 * z1 + 0.73248077421585 * z2);
    const auto highPass =
        (1.0 - 2.0 * z1 + z2) / (1.0 - 1.99004745483398 * z1 + 0.99007225036621 * z2);
    return std::norm(shelf * highPass);
}

// Loudness of a steady sine from the definition: -0.691 + 10 log10 of the weighted mean
// square summed over the channels (left and right weigh 1; a mono channel counts on both
// speakers, so twice).
double sineLoudness(double frequency, const std::vector<double>& channelAmplitudes,
                    double channelWeight)
{
    // A sine of amplitude a has mean square a²/2; the weighting scales that power and
    // channelWeight doubles it for mono. For the full-scale stereo 1 kHz anchor below to read 0
    // LUFS, the weighted sum must come to about 10^0.0691 ≈ 1.17.
    double sum = 0.0;
    for (const double a : channelAmplitudes)
        sum += channelWeight * a * a / 2.0 * weightingPowerGain(frequency);
    return -0.691 + 10.0 * std::log10(sum);
}

struct SineCase
{
    std::string name;
    double frequency;
    std::vector<double> amplitudes; // one per channel
};

// Covers 997 Hz against 1 kHz, mono against stereo, a silent right channel (weight 1 but adding
// nothing), a 20 dB drop, and low and high frequencies where the shelf and high-pass move the gain
// away from 1.
const std::vector<SineCase> kSineCases{
    {"fullScaleStereo997Hz", 997.0, {1.0, 1.0}}, {"fullScaleStereo1kHz", 1000.0, {1.0, 1.0}},
    {"fullScaleMono997Hz", 997.0, {1.0}},        {"leftOnly997Hz", 997.0, {1.0, 0.0}},
    {"minus20dBStereo997Hz", 997.0, {0.1, 0.1}}, {"lowStereo100Hz", 100.0, {0.5, 0.5}},
    {"highStereo8kHz", 8000.0, {0.5, 0.5}},
};

} // namespace

TEST(LoudnessMeter, SteadySinesReadTheirLoudnessFromTheDefinition)
{
    for (const auto& c : kSineCases)
    {
        const int channels = static_cast<int>(c.amplitudes.size());
        // The sine is built at full scale and each channel is scaled afterwards by its own
        // amplitude, so the channels of one case can differ.
        Channels signal = sine(channels, c.frequency, 5.0, 1.0);
        for (size_t ch = 0; ch < signal.size(); ++ch)
            for (auto& x : signal[ch])
                x = static_cast<float>(x * c.amplitudes[ch]);
        // Mono gets channel weight 2 so its expectation matches a signal heard on both speakers.
        const double expected = sineLoudness(c.frequency, c.amplitudes, channels == 1 ? 2.0 : 1.0);
        EXPECT_NEAR(measure(signal).integratedLufs, expected, 0.1) << c.name;
    }
    // Anchors of the definition itself: a full-scale 1 kHz sine on one speaker is -3.01 LUFS,
    // on both 0 LUFS.
    EXPECT_NEAR(sineLoudness(1000.0, {1.0, 0.0}, 1.0), -3.01, 0.01);
    EXPECT_NEAR(sineLoudness(1000.0, {1.0, 1.0}, 1.0), 0.0, 0.01);
}

TEST(LoudnessMeter, MonoReadsAsTheSameSignalOnBothSpeakers)
{
    // Same amplitude and frequency on one channel or copied to two: the meter must count the mono
    // channel twice for integrated loudness to agree within 0.01, and true peak must match too.
    const auto mono = measure(sine(1, 997.0, 5.0, 0.5));
    const auto stereo = measure(sine(2, 997.0, 5.0, 0.5));
    EXPECT_NEAR(mono.integratedLufs, stereo.integratedLufs, 0.01);
    EXPECT_NEAR(mono.truePeakDb, stereo.truePeakDb, 0.01);
}

TEST(LoudnessMeter, GainMovesTheIntegratedLoudnessByTheSameAmount)
{
    const Channels take = fromBuffer(rendertest::guitarExcerpt(8.0, 2));
    const double reference = measure(take).integratedLufs;
    // A non-finite reference, such as silence or a failed setup, would make every difference below
    // meaningless, so the test stops here.
    ASSERT_TRUE(std::isfinite(reference));
    for (const double gainDb : {-20.0, -6.0, 3.0})
    {
        Channels scaled = take;
        const auto gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
        for (auto& channel : scaled)
            for (auto& x : channel)
                x *= gain;
        EXPECT_NEAR(measure(scaled).integratedLufs - reference, gainDb, 0.01) << gainDb;
    }
}

TEST(LoudnessMeter, TheIntegratedLoudnessAloneReadsTheSameAndLeavesTheRestUnknown)
{
    for (const int channels : {1, 2})
    {
        const Channels take = fromBuffer(rendertest::guitarExcerpt(4.0, channels));
        const auto all = measure(take);
        // integratedOnly must give a bit-identical integrated figure (EXPECT_EQ, not a tolerance)
        // while range and true peak come back NaN.
        const auto integrated = measure(take, 4096, kRate, LoudnessMeter::Measures::integratedOnly);
        EXPECT_EQ(integrated.integratedLufs, all.integratedLufs) << channels;
        EXPECT_TRUE(std::isnan(integrated.rangeLu)) << channels;
        EXPECT_TRUE(std::isnan(integrated.truePeakDb)) << channels;
    }
}

TEST(LoudnessMeter, QuietPassagesFarBelowTheProgrammeAreGatedOut)
{
    // Ten seconds of a sine, then ten seconds 40 dB down: averaged over everything the energy
    // would read 3 dB below the loud part; gated, only the loud part (and the few blocks that
    // straddle the change) counts.
    Channels signal = sine(2, 997.0, 20.0, 1.0);
    // The halfway point is taken by sample count, so exactly the last 10 s are scaled by 0.01,
    // which is 40 dB down.
    for (auto& channel : signal)
        for (size_t i = channel.size() / 2; i < channel.size(); ++i)
            channel[i] *= 0.01f;
    const double loudPart = sineLoudness(997.0, {1.0, 1.0}, 1.0);
    EXPECT_NEAR(measure(signal).integratedLufs, loudPart, 0.1);
}

TEST(LoudnessMeter, RangeOfTwoLevelsTenDecibelsApartIsTenLoudnessUnits)
{
    // Twenty seconds at -20 dBFS, then twenty at -30 dBFS after the 10 dB cut; the range should
    // read the 10 dB gap, with 1 LU allowed.
    Channels signal = sine(2, 1000.0, 40.0, std::pow(10.0, -20.0 / 20.0));
    for (auto& channel : signal)
        for (size_t i = channel.size() / 2; i < channel.size(); ++i)
            channel[i] *= static_cast<float>(std::pow(10.0, -10.0 / 20.0));
    EXPECT_NEAR(measure(signal).rangeLu, 10.0, 1.0);
    // A single steady level has no spread, so its range must be 0 within 0.1.
    EXPECT_NEAR(measure(sine(2, 1000.0, 10.0, 0.1)).rangeLu, 0.0, 0.1);
}

TEST(LoudnessMeter, TruePeakFindsPeaksBetweenSamples)
{
    struct PeakCase
    {
        std::string name;
        double rate;
        double frequency;
        double phase;
        double amplitude;
        double samplePeakRatio; // highest sample over the true peak
    };
    // A sine at a quarter of the rate, shifted by 45 degrees, has every sample at 0.707 of its
    // peak: a sample meter reads 3 dB low. Tolerance as for a true-peak meter: +0.2 / -0.4 dB.
    const std::vector<PeakCase> cases{
        {"quarterRate48k", 48000.0, 12000.0, M_PI / 4.0, 1.0, M_SQRT1_2},
        {"quarterRate44k", 44100.0, 11025.0, M_PI / 4.0, 1.0, M_SQRT1_2},
        {"quarterRateHalfScale", 48000.0, 12000.0, M_PI / 4.0, 0.5, M_SQRT1_2},
        {"peaksOnSamples", 48000.0, 12000.0, 0.0, 1.0, 1.0},
    };
    // Each case first asserts that the sample peak matches the table, so a wrong phase or rate
    // fails before the meter is judged. The true peak must then land within +0.2 / -0.4 dB of the
    // real amplitude. For amplitude 1 that is 0 dB, while the samples alone read -3.01 dB.
    for (const auto& c : cases)
    {
        const auto signal = sine(2, c.frequency, 2.0, c.amplitude, c.phase, c.rate);
        float samplePeak = 0.0f;
        for (const float x : signal.front())
            samplePeak = std::max(samplePeak, std::fabs(x));
        ASSERT_NEAR(samplePeak, c.amplitude * c.samplePeakRatio, 1e-4) << c.name;
        const double expected = 20.0 * std::log10(c.amplitude);
        const double truePeak = measure(signal, 4096, c.rate).truePeakDb;
        EXPECT_GE(truePeak, expected - 0.4) << c.name;
        EXPECT_LE(truePeak, expected + 0.2) << c.name;
    }
}

TEST(LoudnessMeter, SilenceHasNoLoudnessAndNoPeak)
{
    for (const int channels : {1, 2})
    {
        // Amplitude 0 gives exact zeros. Integrated loudness and true peak are expected at
        // negative infinity, and the range at exactly 0, not NaN, which keeps silence distinct
        // from a figure left uncomputed.
        const auto f = measure(sine(channels, 997.0, 3.0, 0.0));
        EXPECT_TRUE(std::isinf(f.integratedLufs) && f.integratedLufs < 0.0) << channels;
        EXPECT_TRUE(std::isinf(f.truePeakDb) && f.truePeakDb < 0.0) << channels;
        EXPECT_EQ(f.rangeLu, 0.0) << channels;
    }
}

TEST(LoudnessMeter, BlockSizesDoNotChangeTheFigures)
{
    const Channels take = fromBuffer(rendertest::guitarExcerpt(6.0, 2));
    // The reference feeds the whole take as one block. Blocks of 1, 64, 777 (not a power of two)
    // and 4096 must agree with it to 1e-9, so the figures cannot depend on where block boundaries
    // fall.
    const auto whole = measure(take, static_cast<int>(take.front().size()));
    ASSERT_TRUE(std::isfinite(whole.integratedLufs));
    for (const int block : {1, 64, 777, 4096})
    {
        const auto f = measure(take, block);
        EXPECT_NEAR(f.integratedLufs, whole.integratedLufs, 1e-9) << block;
        EXPECT_NEAR(f.rangeLu, whole.rangeLu, 1e-9) << block;
        EXPECT_NEAR(f.truePeakDb, whole.truePeakDb, 1e-9) << block;
    }
}

TEST(LoudnessMeter, AMeterTheLibraryCannotSetUpReadsUnknownWithoutFailing)
{
    // Zero channels and a zero rate are the two setups tried. add is still called with two valid
    // pointers and 256 samples, and all three figures must come back NaN.
    for (const auto& [channels, rate] : {std::pair{0, 48000.0}, std::pair{2, 0.0}})
    {
        LoudnessMeter meter(channels, rate);
        const std::vector<float> block(256, 0.5f);
        const float* pointers[2] = {block.data(), block.data()};
        meter.add(pointers, 256);
        const auto f = meter.figures();
        EXPECT_TRUE(std::isnan(f.integratedLufs) && std::isnan(f.rangeLu) &&
                    std::isnan(f.truePeakDb))
            << channels << " channels at " << rate << " Hz";
    }
}
