// The engine's own maths functions: accurate enough that each float result is the correctly
// rounded one (checked against the double library functions, which are accurate to well
// within the margin that rounding to float leaves), the edge cases the callers meet, and a
// few results to the bit, which any platform must reproduce for the sound to be the same.
#include "engine/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace portable = cdv::portable;

namespace
{

uint32_t bitsOf(float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

uint64_t bitsOf(double d)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Units in the last place between two doubles of the same sign.
int64_t ulpsApart(double a, double b)
{
    const auto ia = static_cast<int64_t>(bitsOf(a));
    const auto ib = static_cast<int64_t>(bitsOf(b));
    return ia > ib ? ia - ib : ib - ia;
}

// Arguments over the ranges the engine's callers use them on.
struct FloatCase
{
    const char* name;
    float lo, hi;
    float (*ours)(float);
    double (*reference)(double);
};

float ourExp(float x)
{
    return portable::exp(x);
}
float ourTan(float x)
{
    return portable::tan(x);
}
float ourLog10(float x)
{
    return portable::log10(x);
}
float ourDbPow(float x)
{
    return portable::pow(10.0f, x);
}
double refExp(double x)
{
    return std::exp(x);
}
double refTan(double x)
{
    return std::tan(x);
}
double refLog10(double x)
{
    return std::log10(x);
}
double refDbPow(double x)
{
    return std::pow(10.0, x);
}

} // namespace

TEST(PortableMath, FloatResultsAreCorrectlyRounded)
{
    const FloatCase cases[] = {
        {"exp", -87.0f, 88.0f, ourExp, refExp},
        {"tan (filter warps up to 0.45 fs)", 0.0f, 1.4137167f, ourTan, refTan},
        {"log10", 1e-12f, 1e6f, ourLog10, refLog10},
        {"pow(10, dB / 20)", -6.0f, 3.0f, ourDbPow, refDbPow},
    };
    std::mt19937 random(27);
    for (const FloatCase& c : cases)
    {
        std::uniform_real_distribution<float> argument(c.lo, c.hi);
        int wrong = 0;
        for (int i = 0; i < 200000; ++i)
        {
            const float x = argument(random);
            const float expected = static_cast<float>(c.reference(static_cast<double>(x)));
            if (bitsOf(c.ours(x)) != bitsOf(expected) && ++wrong <= 3)
                ADD_FAILURE() << c.name << "(" << x << "): " << c.ours(x) << " instead of "
                              << expected;
        }
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

TEST(PortableMath, DoubleResultsAreWithinAFewUlps)
{
    std::mt19937 random(28);
    std::uniform_real_distribution<double> phase(-1.0e5, 1.0e5);
    std::uniform_real_distribution<double> exponent(-700.0, 700.0);
    std::uniform_real_distribution<double> semitones(-48.0, 48.0);
    double worstSine = 0.0;
    int64_t worstExp = 0, worstLog = 0, worstPow = 0;
    for (int i = 0; i < 100000; ++i)
    {
        // Sines of long phases (hum at 450 Hz over half a minute): absolute error, as the
        // reduction by pi / 2 leaves it.
        const double w = phase(random);
        worstSine = std::max(worstSine, std::fabs(portable::sin(w) - std::sin(w)));
        worstSine = std::max(worstSine, std::fabs(portable::cos(w) - std::cos(w)));
        const double e = exponent(random);
        worstExp = std::max(worstExp, ulpsApart(portable::exp(e), std::exp(e)));
        const double x = std::exp(e);
        worstLog = std::max(worstLog, ulpsApart(portable::log(x), std::log(x)));
        const double s = semitones(random) / 12.0;
        worstPow = std::max(worstPow, ulpsApart(portable::pow(2.0, s), std::pow(2.0, s)));
    }
    EXPECT_LT(worstSine, 1e-15);
    EXPECT_LE(worstExp, 2);
    EXPECT_LE(worstLog, 2);
    EXPECT_LE(worstPow, 4);
}

TEST(PortableMath, EdgeCases)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(portable::exp(0.0), 1.0);
    EXPECT_EQ(portable::exp(1000.0), inf);
    EXPECT_EQ(portable::exp(-1000.0), 0.0);
    EXPECT_EQ(portable::exp(-inf), 0.0);
    EXPECT_TRUE(std::isnan(portable::exp(std::nan(""))));
    EXPECT_GT(portable::exp(-740.0), 0.0); // subnormal results, not zero
    EXPECT_EQ(portable::exp(-200.0f), 0.0f);
    EXPECT_EQ(portable::exp(100.0f), std::numeric_limits<float>::infinity());

    EXPECT_EQ(portable::log(1.0), 0.0);
    EXPECT_EQ(portable::log(0.0), -inf);
    EXPECT_EQ(portable::log(inf), inf);
    EXPECT_TRUE(std::isnan(portable::log(-1.0)));
    EXPECT_NEAR(portable::log(4.9406564584124654e-324), -744.44007192138126, 1e-12);
    EXPECT_EQ(portable::log10(1000.0f), 3.0f);

    EXPECT_EQ(portable::pow(0.0f, 2.5f), 0.0f); // a silent band's level against its floor
    EXPECT_EQ(portable::pow(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(portable::pow(7.0f, 0.0f), 1.0f);
    EXPECT_EQ(portable::pow(1.0f, 1e30f), 1.0f);
    EXPECT_EQ(portable::pow(2.0f, 10.0f), 1024.0f);
    EXPECT_TRUE(std::isnan(portable::pow(-2.0f, 0.5f)));

    EXPECT_EQ(portable::sin(0.0), 0.0);
    EXPECT_EQ(portable::tan(0.0f), 0.0f);
    EXPECT_EQ(portable::tan(-0.5f), -portable::tan(0.5f));
    EXPECT_GT(portable::tan(1.5707f), 10000.0f);
}

// Results to the bit: every build, with any compiler and C runtime, must give these.
TEST(PortableMath, KnownResultsToTheBit)
{
    EXPECT_EQ(bitsOf(portable::exp(1.0)), 0x4005bf0a8b14576aull);
    EXPECT_EQ(bitsOf(portable::pow(2.0, 7.0 / 12.0)), 0x3ff7f910d768cfb0ull);
    EXPECT_EQ(bitsOf(portable::tan(3.14159265f * 1000.0f / 48000.0f)), 0x3d863ba7u);
    EXPECT_EQ(bitsOf(portable::exp(-6.2831855f * 20.0f / 44100.0f)), 0x3f7f4585u);
    EXPECT_EQ(bitsOf(portable::pow(10.0f, -0.15f)), 0x3f353befu);
    EXPECT_EQ(bitsOf(portable::log10(0.3f)), 0xbf05db61u);
}
