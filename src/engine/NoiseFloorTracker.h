#pragma once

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

// Running estimate of a noise floor, updated at control ticks from an envelope value. It
// keeps the quietest and loudest smoothed level of each second for the last eight seconds
// and steers the floor toward 1.4 x the quietest: down quickly, up at a limited rate.
struct NoiseFloorTracker
{
    static constexpr int kHistory = 8;
    static constexpr int32_t kMaxAge = 1000000;

    float floor = 1e-4f;
    float power = 0.0f;
    float minimum = 1e9f;
    float maximum = 0.0f;
    float minHistory[kHistory] = {};
    float maxHistory[kHistory] = {};
    int32_t tickCount = 0;
    int32_t historyIndex = 0;
    int32_t historyCount = 0;
    int32_t age = 0;

    void reset(float startFloor)
    {
        floor = startFloor;
        power = 0.0f;
        minimum = 1e9f;
        maximum = 0.0f;
        std::fill(minHistory, minHistory + kHistory, 0.0f);
        std::fill(maxHistory, maxHistory + kHistory, 0.0f);
        tickCount = historyIndex = historyCount = age = 0;
    }

    void update(float level, const NoiseFloorTick& t, float lowest, float highest)
    {
        age = std::min(age + 1, kMaxAge);
        if (age < t.warmUp)
            return;

        const float squared = level * level;
        power = power <= 0.0f ? squared : power + t.powerSmoothing * (squared - power);
        const float r = std::sqrt(power);
        minimum = std::min(minimum, r);
        maximum = std::max(maximum, r);
        if (++tickCount >= t.ticksPerSecond)
        {
            // A silent second says nothing about the floor and is not remembered.
            if (maximum > 1e-7f)
            {
                minHistory[historyIndex] = minimum;
                maxHistory[historyIndex] = maximum;
                historyIndex = (historyIndex + 1) % kHistory;
                historyCount = std::min(historyCount + 1, kHistory);
            }
            minimum = 1e9f;
            maximum = 0.0f;
            tickCount = 0;
        }

        float lo = minimum;
        float hi = maximum;
        for (int i = 0; i < historyCount; ++i)
        {
            lo = std::min(lo, minHistory[i]);
            hi = std::max(hi, maxHistory[i]);
        }
        if (lo > 1e8f || hi < 1e-7f)
            return;

        const float target = 1.4f * lo;
        if (target < floor)
            floor += 0.25f * (target - floor);
        else
            floor =
                std::min(target, (age < 3 * t.ticksPerSecond ? t.riseFast : t.riseSlow) * floor);
        floor = std::clamp(floor, lowest, highest);
    }
};

} // namespace cdv
