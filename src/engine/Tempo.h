#pragma once

namespace cdv
{

// The tempo the delay follows when neither a host nor, in the Standalone program, the player
// gives one (or gives one it does not follow).
constexpr double kFallbackBpm = 120.0;
// The tempos the delay follows, both limits excluded.
constexpr double kSlowestBpm = 20.0;
constexpr double kFastestBpm = 400.0;

// Whether the delay follows a host tempo; written so that NaN does not.
constexpr bool followsTempo(double bpm)
{
    return bpm > kSlowestBpm && bpm < kFastestBpm;
}

} // namespace cdv
