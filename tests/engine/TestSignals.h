#pragma once

#include "signals/Noise.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace cdvtest
{

inline std::vector<float> sine(float freq, float fs, int n, float amp = 0.5f)
{
    std::vector<float> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t>(i)] =
            amp * std::sin(6.283185307f * freq * static_cast<float>(i) / fs);
    return out;
}

// The tests' white noise in -amp..amp: half scale and one seed unless a test says otherwise.
inline std::vector<float> noise(int n, float amp = 0.5f, uint32_t seed = 1234567u)
{
    return cdvsig::whiteNoise(n, amp, seed);
}

inline double rms(const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > x.size())
        to = x.size();
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += static_cast<double>(x[i]) * x[i];
    return to > from ? std::sqrt(s / static_cast<double>(to - from)) : 0.0;
}

} // namespace cdvtest
