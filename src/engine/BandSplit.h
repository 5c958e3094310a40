#pragma once

#include "FilterPrimitives.h"

namespace cdv
{

// Seven-band split by successive low-pass subtraction: each crossover takes the low part of
// what the previous ones left, and the last band is the remainder, so the bands add back up
// to the input (apart from float rounding) whatever the crossover tuning.
struct BandSplit
{
    static constexpr int kBands = 7;
    static constexpr int kCrossovers = kBands - 1;
    static constexpr float kCrossoverHz[kCrossovers] = {150.0f,  400.0f,  1000.0f,
                                                        2500.0f, 5000.0f, 9000.0f};
    // Damping of every crossover: a gentle, non-resonant low-pass.
    static constexpr float kDamping = 2.0f;

    StereoSvf crossover[kCrossovers];

    // Crossovers sit at their design frequency, limited to 0.45 fs only.
    void prepare(float fs)
    {
        for (int i = 0; i < kCrossovers; ++i)
            crossover[i].setCoefficients(prewarpUnclamped(kCrossoverHz[i], fs), kDamping);
    }

    void clear()
    {
        for (StereoSvf& f : crossover)
            f.clear();
    }

    void split(StereoSample x, StereoSample* bands)
    {
        StereoSample rest = x;
        for (int i = 0; i < kCrossovers; ++i)
        {
            bands[i] = crossover[i].step(rest).low;
            rest = rest - bands[i];
        }
        bands[kCrossovers] = rest;
    }
};

} // namespace cdv
