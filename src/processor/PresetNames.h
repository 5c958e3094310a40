#pragma once

#include "engine/Voicings.h"

#include <iterator>

// Item names of the "preset" parameter; item n selects row n of the voicing table.
namespace cdv
{
inline constexpr const char* kPresetNames[] = {
    "Classic Acoustic",
    "Spanish / Flamenco Guitar",
    "Mizrahi Acoustic / Baglama Style",
    "Modern Pop Acoustic Strum",
    "Fingerpicking & Ballad Acoustic",
    "Hawaiian Lap Steel / Glide",
    "Mizrahi Electric Kaisar Lead",
    "Classic Electric Clean",
    "Afrobeat / Tropical Pluck Electric",
    "Neo-Soul / R&B Velvet Clean",
    "80s Studio Chorus Clean",
    "Aggressive Funk / Tight Rhythm",
};
inline constexpr int kNumPresetNames = static_cast<int>(std::size(kPresetNames));
static_assert(kNumPresetNames == kNumPresets, "one name per voicing");
} // namespace cdv
