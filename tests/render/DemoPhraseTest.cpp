#include "DemoPhrase.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cdvrender;

namespace
{
double rmsDb(const std::vector<float>& x, double from, double to, double rate)
{
    double sum = 0.0;
    const auto a = static_cast<size_t>(from * rate), b = static_cast<size_t>(to * rate);
    for (size_t i = a; i < b; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return 10.0 * std::log10(sum / static_cast<double>(b - a) + 1e-30);
}

// Level of one frequency over a stretch, in dB relative to a full-scale sine.
double toneDb(const std::vector<float>& x, double from, double to, double rate, double f)
{
    double re = 0.0, im = 0.0;
    const auto a = static_cast<size_t>(from * rate), b = static_cast<size_t>(to * rate);
    for (size_t i = a; i < b; ++i)
    {
        const double phase = 2.0 * M_PI * f * static_cast<double>(i) / rate;
        re += x[i] * std::cos(phase);
        im += x[i] * std::sin(phase);
    }
    return 20.0 * std::log10(2.0 * std::hypot(re, im) / static_cast<double>(b - a) + 1e-30);
}
} // namespace

TEST(DemoPhrase, IsTheSameOnEveryRunAndShapedLikeTheDescription)
{
    const auto phrase = generateDemoPhrase(kDemoSampleRate);
    EXPECT_EQ(phrase, generateDemoPhrase(kDemoSampleRate));
    EXPECT_EQ(phrase.size(), static_cast<size_t>(14.5 * kDemoSampleRate));

    float peak = 0.0f;
    for (float v : phrase)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(20.0 * std::log10(peak), -10.0, 0.2);

    // Playing sections are far above the pauses, where only hum and hiss remain.
    const double picking = rmsDb(phrase, 0.5, 5.0, kDemoSampleRate);
    const double strumming = rmsDb(phrase, 7.0, 11.0, kDemoSampleRate);
    for (const auto& pause : demoPauses())
    {
        const double quiet = rmsDb(phrase, pause.start, pause.end, kDemoSampleRate);
        EXPECT_GT(picking - quiet, 20.0);
        EXPECT_GT(strumming - quiet, 20.0);
        EXPECT_LT(quiet, -50.0);
        EXPECT_GT(quiet, -70.0);
        // The hum is mains hum: 50 Hz and its third harmonic stand out, 60 Hz does not.
        EXPECT_GT(toneDb(phrase, pause.start, pause.end, kDemoSampleRate, 50.0), -60.0);
        EXPECT_GT(toneDb(phrase, pause.start, pause.end, kDemoSampleRate, 150.0), -64.0);
        EXPECT_LT(toneDb(phrase, pause.start, pause.end, kDemoSampleRate, 60.0), -80.0);
    }
}
