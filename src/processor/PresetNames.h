#pragma once

// Item names of the "preset" parameter; item n selects row n of the voicing table.
namespace cdv
{
inline constexpr int kNumPresetNames = 12;
inline constexpr const char* kPresetNames[kNumPresetNames] = {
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
} // namespace cdv
