#pragma once

#include "FilterPrimitives.h"
#include "StereoSample.h"

#include <algorithm>
#include <type_traits>

namespace cdv
{

// Up to eight notches (or any depth of band cut) in cascade on each of two channels: each
// notch takes what the one before it left, x - depth * k * band(x). The cascade runs as a
// pipeline across the lanes: at step t notch h works on sample t - h, so the notches of one
// step are independent and share vectors (harmonics 1-4 in bank[c][0], 5-8 in bank[c][1]).
// Each notch still meets every sample in order, after the notch before it, with the
// arithmetic of the plain cascade. The pipeline fills and empties within a call, so nothing
// is delayed, and a notch without a sample keeps its state.
struct NotchCascade
{
    static constexpr int kMaxNotches = 8;

    StereoSvf bank[2][2];
    StereoSample depths[2] = {};
    int active = 0; // the first `active` notches run; the rest keep their state

    // Coefficients of notch h on both channels.
    void tune(int h, float warpedG, float damping)
    {
        for (auto& banks : bank)
            banks[h / 4].setLaneCoefficients(h % 4, warpedG, damping);
    }
    void setDepth(int h, float depth) { depths[h / 4][h % 4] = depth; }
    float depth(int h) const { return depths[h / 4][h % 4]; }
    void clear()
    {
        for (auto& banks : bank)
            for (StereoSvf& f : banks)
                f.clear();
    }

    // n samples of the first `channels` lanes of d, in place.
    void process(StereoSample* d, int n, int channels)
    {
        const int stages = active;
        if (stages <= 0 || n <= 0)
            return;
        const bool second = stages > 4;
        const int last = stages - 1;
        const StereoMask laneIndex = {0, 1, 2, 3};
        const StereoMask activeLow = laneIndex < stages;
        const StereoMask activeHigh = laneIndex + 4 < stages;
        StereoSample pipe[2][2] = {};
        // kSteady: every active notch holds a sample (7 <= t < n), so the masks are the active
        // lanes alone.
        const auto advance = [&](int t, auto steadyTag)
        {
            constexpr bool steady = decltype(steadyTag)::value;
            StereoMask holdsLow = activeLow;
            StereoMask holdsHigh = activeHigh;
            if (!steady)
            {
                const StereoMask sample = t - laneIndex;
                holdsLow = (sample >= 0) & (sample < n) & activeLow;
                holdsHigh = (sample >= 4) & (sample < n + 4) & activeHigh;
            }
            const bool lowFull = stages >= 4 && t >= 3 && t < n;
            for (int c = 0; c < channels; ++c)
            {
                StereoSample* lanes = pipe[c];
                if (second)
                {
                    const StereoSample in = shiftLanesUp(lanes[1], lanes[0][3]);
                    lanes[1] = step(bank[c][1], in, depths[1], holdsHigh, false);
                }
                const StereoSample in = shiftLanesUp(lanes[0], t < n ? d[t][c] : 0.0f);
                lanes[0] = step(bank[c][0], in, depths[0], holdsLow, lowFull);
                if (t >= last)
                    d[t - last][c] = lanes[last / 4][last % 4];
            }
        };
        using Steady = std::integral_constant<bool, true>;
        using Moving = std::integral_constant<bool, false>;
        const int end = n + last;
        int t = 0;
        for (; t < std::min(7, end); ++t)
            advance(t, Moving{});
        for (; t < n; ++t)
            advance(t, Steady{});
        for (; t < end; ++t)
            advance(t, Moving{});
    }

private:
    static StereoSample step(StereoSvf& notches, StereoSample in, StereoSample depth,
                             StereoMask holds, bool full)
    {
        const StereoSample ic1 = notches.ic1;
        const StereoSample ic2 = notches.ic2;
        const StereoSample band = notches.normBand(notches.step(in));
        if (!full)
        {
            notches.ic1 = pick(holds, notches.ic1, ic1);
            notches.ic2 = pick(holds, notches.ic2, ic2);
        }
        return in - depth * band;
    }
};

} // namespace cdv
