#pragma once

#include "FilterPrimitives.h"

namespace cdv
{

// Seven-band split of one channel by successive low-pass subtraction: each crossover takes the
// low part of what the previous ones left, and the last band is the remainder, so the bands add
// back up to the input (apart from float rounding) whatever the crossover tuning.
//
// The bands sit side by side in two vectors: band i in lane i % 4 of vector i / 4 (the last
// lane of the second is padding). The crossovers are a cascade, so the stage that uses the
// split runs it as a pipeline across the lanes: at step t band i works on sample t - i, and
// what crossover i leaves moves up a lane to crossover i + 1. Lane 6 has no crossover: its band
// is what reaches it, the remainder.
struct BandSplit
{
    static constexpr int kBands = 7;
    static constexpr int kCrossovers = kBands - 1;
    static constexpr int kVectors = 2;
    static constexpr float kCrossoverHz[kCrossovers] = {150.0f,  400.0f,  1000.0f,
                                                        2500.0f, 5000.0f, 9000.0f};
    // Damping of every crossover: a gentle, non-resonant low-pass.
    static constexpr float kDamping = 2.0f;
    // Lane of the second vector that carries the remainder.
    static constexpr StereoMask kRemainder = {0, 0, -1, 0};

    StereoSvf crossover[kVectors];

    // Crossovers sit at their design frequency, limited to 0.45 fs only. The lanes without a
    // crossover get a filter that holds still (zero in, zero state out).
    void prepare(float fs)
    {
        for (int i = 0; i < kCrossovers; ++i)
            crossover[i / 4].setLaneCoefficients(i % 4, prewarpUnclamped(kCrossoverHz[i], fs),
                                                 kDamping);
        for (int i = kCrossovers; i < 4 * kVectors; ++i)
            crossover[i / 4].setLaneCoefficients(i % 4, 0.0f, kDamping);
    }

    void clear()
    {
        for (StereoSvf& f : crossover)
            f.clear();
    }

    // One pipeline step of vector v's lanes: in holds what reaches each lane's crossover; returns
    // each lane's band. What a lane leaves for the next crossover is in - band.
    template <int v> static StereoSample band(StereoSvf& crossover, StereoSample in)
    {
        const StereoSample low = crossover.step(in).low;
        return v == 0 ? low : pick(kRemainder, in, low);
    }

    // One sample through the whole cascade, one crossover after another, the others' state
    // left alone: the plain form of the split, for checks.
    void split(float x, float* bands)
    {
        float rest = x;
        for (int i = 0; i < kCrossovers; ++i)
        {
            StereoSvf& f = crossover[i / 4];
            const StereoSample ic1 = f.ic1;
            const StereoSample ic2 = f.ic2;
            const float low = f.step(splat(rest)).low[i % 4];
            StereoMask lane = {0, 0, 0, 0};
            lane[i % 4] = -1;
            f.ic1 = pick(lane, f.ic1, ic1);
            f.ic2 = pick(lane, f.ic2, ic2);
            bands[i] = low;
            rest = rest - low;
        }
        bands[kCrossovers] = rest;
    }
};

} // namespace cdv
