#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cdvsig
{

// The one noise source of the test signals: a 32-bit linear congruential generator, the same
// sequence on every platform. Each value is k / 2^23 - 1 for an integer k, so it is exact in
// float and in double alike; takes that read it in either precision hear the same noise.
class Noise
{
public:
    explicit Noise(uint32_t seed) : state(seed) {}

    // Uniform in -1..1.
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }

private:
    uint32_t state;
};

// n samples of white noise in -amplitude..amplitude.
inline std::vector<float> whiteNoise(int n, float amplitude, uint32_t seed)
{
    std::vector<float> out(static_cast<std::size_t>(n));
    Noise noise(seed);
    for (auto& v : out)
        v = amplitude * noise.next();
    return out;
}

} // namespace cdvsig
