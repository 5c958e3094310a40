#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using cdv::fastlog2;
using cdv::fastpow2;

namespace
{

float fromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t toBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

TEST(FastMath, Log2StaysWithinItsErrorBoundOverTheFloatRange)
{
    double worst = 0.0;
    for (float x = 1e-30f; x < 1e30f; x *= 1.0007f)
        worst = std::max(worst, std::fabs(fastlog2(x) - std::log2(static_cast<double>(x))));
    EXPECT_LT(worst, 2e-4);
    EXPECT_GT(worst, 1e-5); // an approximation, not the library function
}

TEST(FastMath, Pow2StaysWithinItsRelativeErrorBound)
{
    double worst = 0.0;
    for (float p = -126.0f; p <= 60.0f; p += 0.0013f)
    {
        const double exact = std::exp2(static_cast<double>(p));
        worst = std::max(worst, std::fabs(fastpow2(p) - exact) / exact);
    }
    EXPECT_LT(worst, 1e-4);
    EXPECT_GT(worst, 1e-6);
    // Below -126 the input is clamped there.
    EXPECT_EQ(toBits(fastpow2(-200.0f)), toBits(fastpow2(-126.0f)));
}

TEST(FastMath, ReferenceBitPatterns)
{
    // The compressor's gain curve depends on these exact roundings.
    struct Case
    {
        uint32_t input;
        uint32_t output;
    };
    const Case logCases[] = {
        {0x3F800000u, 0xB6200000u}, // 1
        {0x3F000000u, 0xBF800014u}, // 0.5
        {0x40000000u, 0x3F7FFFD8u}, // 2
        {0x3DCCCCCDu, 0xC0549B71u}, // 0.1
        {0x3089705Fu, 0xC1EF2E0Eu}, // 1e-9
        {0x40400000u, 0x3FCADFB2u}, // 3
    };
    for (const Case& c : logCases)
        EXPECT_EQ(toBits(fastlog2(fromBits(c.input))), c.output) << std::hex << c.input;

    const Case powCases[] = {
        {0x00000000u, 0x3F800000u}, // 0
        {0xBF800000u, 0x3F0000C0u}, // -1
        {0xBF000000u, 0x3F350540u}, // -0.5
        {0xC0549A78u, 0x3DCCCC00u}, // -log2(10), about 0.1
        {0xC2FC0000u, 0x008000A7u}, // -126
        {0x3FC00000u, 0x40350500u}, // 1.5
    };
    for (const Case& c : powCases)
        EXPECT_EQ(toBits(fastpow2(fromBits(c.input))), c.output) << std::hex << c.input;
}

// The compressor runs both four samples to a vector: every lane must be the scalar result bit
// for bit, over each form's range (log2 of positive values, pow2 of values up to 0, below
// -126 included).
TEST(FastMath, VectorFormsMatchTheScalarBitForBit)
{
    const auto check = [](float a, float b, float c, float d, bool log)
    {
        const cdv::StereoSample x = {a, b, c, d};
        const cdv::StereoSample y = log ? fastlog2(x) : fastpow2(x);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(toBits(y[k]), toBits(log ? fastlog2(x[k]) : fastpow2(x[k]))) << x[k];
    };
    for (float x = 1e-20f; x < 1e20f; x *= 1.37f)
        check(x, x * 1.0001f, 1.0f / x, std::nextafter(x, 0.0f), true);
    check(fromBits(1u), fromBits(0x007FFFFFu), 1.0f, 0.5f, true); // subnormals and exact powers
    for (float p = -140.0f; p <= 0.0f; p += 0.0371f)
        check(p, -p * 0.25f - 3.0f, std::nextafter(p, 0.0f), p * 0.5f, false);
    check(0.0f, -0.0f, -126.0f, -1.0f, false);
}
