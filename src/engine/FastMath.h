#pragma once

#include "StereoSample.h"

#include <cstdint>
#include <cstring>

// Fast base-2 logarithm and exponential of the compressor. Their exact rounding is part of
// the sound: do not swap them for the library functions or rearrange the arithmetic.
namespace cdv
{

inline float fastlog2(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    // Mantissa mapped to 0.5..1.
    const uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F000000u;
    float m = 0.0f;
    std::memcpy(&m, &mantissaBits, sizeof m);
    const float y = static_cast<float>(bits) * 1.1920928955078125e-7f; // 2^-23
    return y - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m);
}

inline float fastpow2(float p)
{
    const float offset = p < 0.0f ? 1.0f : 0.0f;
    const float clipped = p < -126.0f ? -126.0f : p;
    const float z = clipped - static_cast<float>(static_cast<int32_t>(clipped)) + offset;
    const float scaled =
        (clipped + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z) * 8388608.0f;
    const uint32_t bits = static_cast<uint32_t>(scaled);
    float result = 0.0f;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// The same on four values at once, lane by lane with the same operations in the same order,
// so each lane gives the scalar result bit for bit. fastlog2 for positive x (a positive float's
// bits read the same as a signed integer), fastpow2 for p <= 0 (the scaled result stays below
// 2^31, where truncation to a signed integer is the unsigned one).
inline StereoSample fastlog2(StereoSample x)
{
    const StereoMask bits = reinterpret_cast<StereoMask>(x);
    const StereoMask mantissaBits = (bits & 0x7FFFFF) | 0x3F000000;
    const StereoSample m = reinterpret_cast<StereoSample>(mantissaBits);
    const StereoSample y = __builtin_convertvector(bits, StereoSample) * 1.1920928955078125e-7f;
    return y - 124.22552f - 1.4980303f * m - 1.72588f / (0.35208872f + m);
}

inline StereoSample fastpow2(StereoSample p)
{
    const StereoSample offset = pick(p < 0.0f, splat(1.0f), splat(0.0f));
    const StereoSample clipped = pick(p < -126.0f, splat(-126.0f), p);
    const StereoSample z =
        clipped -
        __builtin_convertvector(__builtin_convertvector(clipped, StereoMask), StereoSample) +
        offset;
    const StereoSample scaled =
        (clipped + 121.274055f + 27.728024f / (4.8425255f - z) - 1.4901291f * z) * 8388608.0f;
    return reinterpret_cast<StereoSample>(__builtin_convertvector(scaled, StereoMask));
}

} // namespace cdv
