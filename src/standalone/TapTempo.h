#pragma once

#include "engine/Tempo.h"

#include <array>
#include <cstddef>
#include <optional>

// Tempo from taps: the mean of the last few intervals between taps. A pause longer than a
// beat at the slowest tempo the delay follows starts a new count.
class TapTempo
{
public:
    // A tap at the given time in seconds (any steady clock). Returns the tempo once two taps
    // in a row are close enough to be beats.
    std::optional<double> tap(double seconds)
    {
        const bool continues =
            lastTap.has_value() && seconds > *lastTap && seconds - *lastTap <= kLongestBeatSeconds;
        if (!continues)
        {
            count = 0;
            next = 0;
            lastTap = seconds;
            return std::nullopt;
        }
        intervals[next] = seconds - *lastTap;
        next = (next + 1) % kIntervals;
        count = count < kIntervals ? count + 1 : kIntervals;
        lastTap = seconds;
        double sum = 0.0;
        for (std::size_t i = 0; i < count; ++i)
            sum += intervals[i];
        return 60.0 * static_cast<double>(count) / sum;
    }

private:
    static constexpr std::size_t kIntervals = 4;
    static constexpr double kLongestBeatSeconds = 60.0 / cdv::kSlowestBpm;

    std::array<double, kIntervals> intervals{};
    std::size_t next = 0;
    std::size_t count = 0;
    std::optional<double> lastTap;
};
