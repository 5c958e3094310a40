#pragma once

namespace cdv
{

// The tempo the delay follows: the host's, or where there is no host the player's own.
// Nobody giving a tempo means this one.
constexpr double kDefaultBpm = 120.0;
// The delay follows tempos strictly between these two; any other tempo plays as kDefaultBpm.
constexpr double kMinBpm = 20.0;
constexpr double kMaxBpm = 400.0;

// False for NaN as well.
constexpr bool isFollowedTempo(double bpm)
{
    return bpm > kMinBpm && bpm < kMaxBpm;
}

} // namespace cdv
