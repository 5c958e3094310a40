#pragma once

#include "ParameterTable.h"
#include "Voicings.h"

#include <string>

// The twelve voicings as the factory presets hosts list, one per voicing.
namespace cdv
{
// A voicing's number as musicians count them, from 1, in two digits: hosts sort factory
// presets and programs by their label or identifier as text, and "10" would come before "2".
inline std::string voicingNumber(int voicing)
{
    const int number = voicing + 1;
    static_assert(kNumPresets < 100, "two digits number every voicing");
    return (number < 10 ? "0" : "") + std::to_string(number);
}

// A voicing as hosts list its factory preset or program: "01. Classic Acoustic" (the editor's
// box, which keeps its items in order, says "1.  Classic Acoustic").
inline std::string voicingLabel(int voicing)
{
    return voicingNumber(voicing) + ". " + kPresetNames[static_cast<std::size_t>(voicing)];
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

// Whether the factory presets set the parameter by the voicing rather than to its default.
inline bool setByVoicing(const ParameterInfo& parameter)
{
    for (int voicing = 0; voicing < kNumPresets; ++voicing)
        if (factoryPresetValue(parameter, voicing) != parameter.defaultValue)
            return true;
    return false;
}
} // namespace cdv
