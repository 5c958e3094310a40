#pragma once

#include "engine/ParameterTable.h"
#include "engine/Voicings.h"

#include <iterator>
#include <string>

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

// A voicing as the editor's voicing box lists it, numbered from 1, and as hosts list its
// factory preset: "1.  Classic Acoustic".
inline std::string voicingLabel(int voicing)
{
    return std::to_string(voicing + 1) + ".  " + kPresetNames[voicing];
}

// What a voicing's factory preset sets a parameter to, in the parameter's own units: the
// voicing, the clean-up its AUTO-TARGET recommends, every other parameter's default.
inline float factoryPresetValue(const ParameterInfo& parameter, int voicing)
{
    if (parameter.parameter == Parameter::preset)
        return static_cast<float>(voicing);
    if (parameter.parameter == Parameter::ns1)
        return autoNs1Percent(voicing);
    return parameter.defaultValue;
}
} // namespace cdv
