#pragma once

#include "StereoSample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cdv
{

// Values shared by every tracker at one control tick.
struct NoiseFloorTick
{
    float riseFast = 1.0f;       // per-tick upward factor during the first three seconds
    float riseSlow = 1.0f;       // per-tick upward factor afterwards
    float powerSmoothing = 0.0f; // one-pole step of the smoothed power
    int32_t ticksPerSecond = 1;  // length of one min/max window
    int32_t warmUp = 0;          // ticks ignored after a reset
};

// Running estimates of four noise floors side by side (lane k is one tracker), updated at
// control ticks from envelope values. Each keeps the quietest and loudest smoothed level of
// each second for the last eight seconds and steers its floor toward 1.4 x the quietest: down
// quickly, up at a limited rate. The four are reset and updated together, so they share their
// tick count and age; each remembers its own seconds.
struct NoiseFloorTracker
{
    static constexpr int kHistory = 8;
    static constexpr int32_t kMaxAge = 1000000;

    StereoSample floor = splat(1e-4f);
    StereoSample power = splat(0.0f);
    StereoSample minimum = splat(1e9f);
    StereoSample maximum = splat(0.0f);
    StereoSample minHistory[kHistory] = {};
    StereoSample maxHistory[kHistory] = {};
    // The quietest and loudest remembered seconds (1e9 and 0 while there are none).
    StereoSample historyLow = splat(1e9f);
    StereoSample historyHigh = splat(0.0f);
    StereoMask historyIndex = {};
    StereoMask historyCount = {};
    int32_t tickCount = 0;
    int32_t age = 0;

    void reset(StereoSample startFloor)
    {
        floor = startFloor;
        power = splat(0.0f);
        minimum = splat(1e9f);
        maximum = splat(0.0f);
        std::fill(minHistory, minHistory + kHistory, splat(0.0f));
        std::fill(maxHistory, maxHistory + kHistory, splat(0.0f));
        historyLow = splat(1e9f);
        historyHigh = splat(0.0f);
        historyIndex = StereoMask{};
        historyCount = StereoMask{};
        tickCount = age = 0;
    }

    // Lane k of level, lowest and highest belongs to tracker k. Every lane computes what one
    // tracker on its own computes, bit for bit.
    void update(StereoSample level, const NoiseFloorTick& t, StereoSample lowest,
                StereoSample highest)
    {
        age = std::min(age + 1, kMaxAge);
        if (age < t.warmUp)
            return;

        const StereoSample squared = level * level;
        power = pick(power <= 0.0f, squared, power + t.powerSmoothing * (squared - power));
        StereoSample r;
        for (int k = 0; k < 4; ++k)
            r[k] = std::sqrt(power[k]);
        minimum = lesser(minimum, r);
        maximum = greater(maximum, r);
        if (++tickCount >= t.ticksPerSecond)
        {
            // A silent second says nothing about the floor and is not remembered.
            const StereoMask heard = maximum > 1e-7f;
            for (int i = 0; i < kHistory; ++i)
            {
                const StereoMask here = heard & (historyIndex == i);
                minHistory[i] = pick(here, minimum, minHistory[i]);
                maxHistory[i] = pick(here, maximum, maxHistory[i]);
            }
            historyIndex = pick(heard, (historyIndex + 1) & (kHistory - 1), historyIndex);
            historyCount = pick(heard & (historyCount < kHistory), historyCount + 1, historyCount);
            // The remembered seconds in order, as the quietest and loudest of them.
            StereoSample lo = splat(1e9f);
            StereoSample hi = splat(0.0f);
            for (int i = 0; i < kHistory; ++i)
            {
                const StereoMask held = historyCount > i;
                lo = pick(held, lesser(lo, minHistory[i]), lo);
                hi = pick(held, greater(hi, maxHistory[i]), hi);
            }
            historyLow = lo;
            historyHigh = hi;
            minimum = splat(1e9f);
            maximum = splat(0.0f);
            tickCount = 0;
        }

        const StereoSample lo = lesser(minimum, historyLow);
        const StereoSample hi = greater(maximum, historyHigh);
        // Nothing heard yet: the floor stays.
        const StereoMask unheard = (lo > 1e8f) | (hi < 1e-7f);

        const StereoSample target = 1.4f * lo;
        const float rise = age < 3 * t.ticksPerSecond ? t.riseFast : t.riseSlow;
        const StereoSample moved =
            pick(target < floor, floor + 0.25f * (target - floor), lesser(target, rise * floor));
        floor = pick(unheard, floor, clampTo(moved, lowest, highest));
    }
};

} // namespace cdv
