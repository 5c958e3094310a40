/*
 * Checks SpectrumAverage's averaged, Hann-windowed spectrum by feeding pure sines placed exactly
 * on bin centres and reading the levels back in dB. The sine test streams the signal in blocks
 * that need not match the frame size, calls finish, then checks the level at the chosen bin, at
 * its two neighbours and far away from it. A second test checks the bin count and the span of
 * their frequencies.
 */
#include "plot/SpectrumAverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cdvrender;

namespace
{

constexpr double kRate = 48000.0;

struct SineCase
{
    std::string name;
    int bin;                        // the sine sits at this bin's centre frequency
    std::vector<double> amplitudes; // one per channel
    // For amplitude 0.5 this is 20·log10(0.5) ≈ -6.02 dB; with channels of 1 and 0 the mean power
    // is 0.5, giving 10·log10(0.5) ≈ -3.01 dB.
    double expectedDb;              // power averaged over the channels
};

} // namespace

TEST(SpectrumAverage, SineAtABinCentreReadsItsLevelThereAndNothingFarAway)
{
    // Whole half frames, so that no zero-padded partial frame smears the line.
    constexpr int length = 20 * SpectrumAverage::kFrameSize / 2;
    const std::vector<SineCase> cases{
        {"fullScaleMono", 100, {1.0}, 0.0},
        {"fullScaleStereo", 1000, {1.0, 1.0}, 0.0},
        {"halfScale", 100, {0.5}, -6.02},
        {"oneOfTwoChannels", 345, {1.0, 0.0}, -3.01},
    };
    for (const auto& c : cases)
    {
        SpectrumAverage spectrum(static_cast<int>(c.amplitudes.size()), kRate);
        const double frequency = spectrum.binFrequency(c.bin);
        std::vector<std::vector<float>> signal;
        for (const double amplitude : c.amplitudes)
        {
            std::vector<float> channel(length);
            for (int i = 0; i < length; ++i)
                channel[static_cast<size_t>(i)] =
                    static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * i / kRate));
            signal.push_back(std::move(channel));
        }
        std::vector<const float*> pointers;
        for (const auto& channel : signal)
            pointers.push_back(channel.data());
        // Blocks of 1000 samples straddle frame boundaries, so the analyser must carry samples
        // over between add calls; the last block is cut to what remains.
        for (int start = 0; start < length; start += 1000)
        {
            std::vector<const float*> block;
            for (const auto* p : pointers)
                block.push_back(p + start);
            spectrum.add(block.data(), std::min(1000, length - start));
        }
        spectrum.finish();

        const auto& levels = spectrum.levelsDb();
        ASSERT_EQ(static_cast<int>(levels.size()), spectrum.numBins()) << c.name;
        const auto at = [&](int bin)
        { return static_cast<double>(levels[static_cast<size_t>(bin)]); };
        EXPECT_NEAR(at(c.bin), c.expectedDb, 0.1) << c.name;
        // A Hann window spreads a bin-centred line over its two neighbours at half the
        // amplitude, and nowhere else.
        EXPECT_NEAR(at(c.bin - 1), c.expectedDb - 6.02, 0.1) << c.name;
        EXPECT_NEAR(at(c.bin + 1), c.expectedDb - 6.02, 0.1) << c.name;
        // Beyond eight bins from the line every level must sit below -100 dB, which a leaking or
        // smeared line would break.
        for (int bin = 0; bin < spectrum.numBins(); ++bin)
            if (std::abs(bin - c.bin) > 8)
                ASSERT_LT(at(bin), -100.0) << c.name << " at bin " << bin;
    }
}

TEST(SpectrumAverage, BinsRunFromZeroToHalfTheRate)
{
    SpectrumAverage spectrum(1, kRate);
    EXPECT_EQ(spectrum.numBins(), SpectrumAverage::kFrameSize / 2 + 1);
    EXPECT_DOUBLE_EQ(spectrum.binFrequency(0), 0.0);
    EXPECT_DOUBLE_EQ(spectrum.binFrequency(spectrum.numBins() - 1), kRate / 2.0);
}
