#pragma once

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

} // namespace cdv
