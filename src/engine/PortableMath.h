#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Exponential, logarithm, power, sine, cosine and tangent built from additions,
// multiplications and divisions only, which every IEEE 754 platform rounds alike: the sound
// does not depend on the C runtime's maths library. glibc, the Windows runtime and Wine each
// round expf, powf, tanf and log10f their own way, and a coefficient one unit in the last
// place apart changes the output from the first samples on. Each function is evaluated in
// double and rounded once, so the float results are the correctly rounded ones but for
// arguments whose exact result lies within about 1e-15 of a rounding boundary. They cost a
// few library calls each: for prepare, voicing changes and control ticks, never per sample.
// (std::floor and std::sqrt are exact on every platform and are used as they are.)
namespace cdv::portable
{

namespace detail
{

// ln 2 in two parts: the first 32 bits, so that k * kLn2Hi is exact for |k| < 2^21, and the
// rest.
constexpr double kLn2Hi = 0x1.62e42feep-1;
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kInvLn10 = 0x1.bcb7b1526e50ep-2;
// pi / 2 in three parts of 33, 33 and 53 bits: k * part is exact for the first two while
// |k| < 2^20, so arguments up to about 1.6e6 reduce to within a few 1e-16.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;

inline double fromBits(uint64_t bits)
{
    double d = 0.0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline uint64_t toBits(double d)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// v * 2^k, exact while the result is a normal number.
inline double scaleByPowerOfTwo(double v, int k)
{
    if (k > 1023)
    {
        v *= fromBits(uint64_t(2046) << 52);
        k -= 1023;
        if (k > 1023)
            k = 1023;
    }
    else if (k < -1022)
    {
        v *= fromBits(uint64_t(1) << 52);
        k += 1022;
        if (k < -1022)
            k = -1022;
    }
    return v * fromBits(uint64_t(k + 1023) << 52);
}

// e^r for |r| <= ln2 / 2: the Taylor series to r^13 (the rest is below 2e-18).
inline double expReduced(double r)
{
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    return p * r + 1.0;
}

// sin r and cos r for |r| <= pi / 4: Taylor series to r^19 and r^20.
inline double sinReduced(double r)
{
    const double z = r * r;
    double p = -1.0 / 121645100408832000.0;
    p = p * z + 1.0 / 355687428096000.0;
    p = p * z - 1.0 / 1307674368000.0;
    p = p * z + 1.0 / 6227020800.0;
    p = p * z - 1.0 / 39916800.0;
    p = p * z + 1.0 / 362880.0;
    p = p * z - 1.0 / 5040.0;
    p = p * z + 1.0 / 120.0;
    p = p * z - 1.0 / 6.0;
    return r + r * z * p;
}

inline double cosReduced(double r)
{
    const double z = r * r;
    double p = 1.0 / 2432902008176640000.0;
    p = p * z - 1.0 / 6402373705728000.0;
    p = p * z + 1.0 / 20922789888000.0;
    p = p * z - 1.0 / 87178291200.0;
    p = p * z + 1.0 / 479001600.0;
    p = p * z - 1.0 / 3628800.0;
    p = p * z + 1.0 / 40320.0;
    p = p * z - 1.0 / 720.0;
    p = p * z + 1.0 / 24.0;
    p = p * z - 0.5;
    return 1.0 + z * p;
}

// x = quadrant * pi / 2 + r with |r| <= pi / 4 (quadrant modulo 4).
inline double reduceQuarterTurns(double x, int& quadrant)
{
    const double k = std::floor(x * kTwoOverPi + 0.5);
    quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
    return ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

} // namespace detail

inline double exp(double x)
{
    if (x != x)
        return x;
    if (x > 709.8)
        return std::numeric_limits<double>::infinity();
    if (x < -745.2)
        return 0.0;
    const double k = std::floor(x * detail::kInvLn2 + 0.5);
    const double r = (x - k * detail::kLn2Hi) - k * detail::kLn2Lo;
    return detail::scaleByPowerOfTwo(detail::expReduced(r), static_cast<int>(k));
}

// Natural logarithm: x = 2^e m with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh((m-1)/(m+1)).
inline double log(double x)
{
    if (x != x || x < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0)
        return -std::numeric_limits<double>::infinity();
    if (x == std::numeric_limits<double>::infinity())
        return x;
    int e = 0;
    if (x < 0x1p-1022) // subnormal: make it normal first
    {
        x *= 0x1p54;
        e = -54;
    }
    const uint64_t bits = detail::toBits(x);
    e += static_cast<int>((bits >> 52) & 0x7ff) - 1023;
    double m = detail::fromBits((bits & 0xfffffffffffffull) | (uint64_t(1023) << 52));
    if (m > detail::kSqrt2)
    {
        m *= 0.5;
        ++e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double p = 2.0 / 23.0;
    p = p * z + 2.0 / 21.0;
    p = p * z + 2.0 / 19.0;
    p = p * z + 2.0 / 17.0;
    p = p * z + 2.0 / 15.0;
    p = p * z + 2.0 / 13.0;
    p = p * z + 2.0 / 11.0;
    p = p * z + 2.0 / 9.0;
    p = p * z + 2.0 / 7.0;
    p = p * z + 2.0 / 5.0;
    p = p * z + 2.0 / 3.0;
    const double lnM = 2.0 * s + s * z * p;
    const double de = static_cast<double>(e);
    return de * detail::kLn2Hi + (lnM + de * detail::kLn2Lo);
}

inline double log10(double x)
{
    return log(x) * detail::kInvLn10;
}

// x^y for x >= 0 (a negative base gives NaN).
inline double pow(double x, double y)
{
    if (y == 0.0 || x == 1.0)
        return 1.0;
    if (x != x || y != y || x < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0)
        return y > 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    return exp(y * log(x));
}

namespace detail
{
// The sine of r + quadrant quarter turns, r reduced.
inline double sinInQuadrant(double r, int quadrant)
{
    switch (quadrant & 3)
    {
    case 0:
        return sinReduced(r);
    case 1:
        return cosReduced(r);
    case 2:
        return -sinReduced(r);
    default:
        return -cosReduced(r);
    }
}
} // namespace detail

inline double sin(double x)
{
    int q = 0;
    const double r = detail::reduceQuarterTurns(x, q);
    return detail::sinInQuadrant(r, q);
}

// A quarter turn ahead of the sine.
inline double cos(double x)
{
    int q = 0;
    const double r = detail::reduceQuarterTurns(x, q);
    return detail::sinInQuadrant(r, q + 1);
}

inline double tan(double x)
{
    int q = 0;
    const double r = detail::reduceQuarterTurns(x, q);
    const double s = detail::sinReduced(r);
    const double c = detail::cosReduced(r);
    return (q & 1) != 0 ? -c / s : s / c;
}

// The float functions the engine uses, each rounded once from the double result.
inline float exp(float x)
{
    return static_cast<float>(exp(static_cast<double>(x)));
}

inline float log10(float x)
{
    return static_cast<float>(log10(static_cast<double>(x)));
}

inline float pow(float x, float y)
{
    return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y)));
}

inline float tan(float x)
{
    return static_cast<float>(tan(static_cast<double>(x)));
}

} // namespace cdv::portable
