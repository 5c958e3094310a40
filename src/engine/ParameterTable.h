#pragma once

#include "Voicings.h"

#include <cstddef>
#include <iterator>

namespace cdv
{

// The host parameters, in host order.
enum class Parameter : int
{
    preset,
    bypass,
    ns1,
    quality,
    aggression,
    leveler,
    output,
    reverbMix,
    reverbOn,
    delayMix,
    delayOn
};

enum class ParameterKind
{
    choice, // one of the voicings, by item name
    toggle, // on or off
    number  // a value in a range
};

// How a number reads as text; choices and toggles use the framework's item names and On/Off.
enum class ValueText
{
    standard,
    percent,  // "25 %"
    biteSoft, // "Soft 20", "Neutral", "Bite +20" around the middle of the range
    decibel   // "+3.5 dB"
};

// Everything the plug-in states about one parameter. The parameter layout, the editor and the
// engine's defaults all read it from here.
struct ParameterInfo
{
    Parameter parameter;
    // Hosts and saved states know the parameter by this: it never changes.
    const char* id;
    const char* name;
    // What the renderer's summaries and plots call it; a switch and the mix it switches share one.
    const char* shortLabel;
    ParameterKind kind;
    float minimum;
    float maximum;
    float step;
    float skew;
    float defaultValue;
    ValueText text;
    // The engine takes the host's value times this (percent to fraction).
    float engineScale;
};

// The fields every kind shares; ranges start as a toggle's 0..1 in whole steps.
constexpr ParameterInfo baseParameter(Parameter parameter, const char* id, const char* name,
                                      const char* shortLabel, ParameterKind kind,
                                      float defaultValue)
{
    ParameterInfo s{};
    s.parameter = parameter;
    s.id = id;
    s.name = name;
    s.shortLabel = shortLabel;
    s.kind = kind;
    s.minimum = 0.0f;
    s.maximum = 1.0f;
    s.step = 1.0f;
    s.skew = 1.0f;
    s.defaultValue = defaultValue;
    s.text = ValueText::standard;
    s.engineScale = 1.0f;
    return s;
}

// A number from 0 to 100 in steps of 0.1, which the engine takes as 0 to 1.
constexpr ParameterInfo percentParameter(Parameter parameter, const char* id, const char* name,
                                         const char* shortLabel, float defaultValue,
                                         ValueText text = ValueText::percent)
{
    ParameterInfo s =
        baseParameter(parameter, id, name, shortLabel, ParameterKind::number, defaultValue);
    s.maximum = 100.0f;
    s.step = 0.1f;
    s.text = text;
    s.engineScale = 0.01f;
    return s;
}

// A level in decibels, in steps of 0.1 dB, which the engine takes as it is.
constexpr ParameterInfo decibelParameter(Parameter parameter, const char* id, const char* name,
                                         const char* shortLabel, float minimum, float maximum,
                                         float defaultValue)
{
    ParameterInfo s =
        baseParameter(parameter, id, name, shortLabel, ParameterKind::number, defaultValue);
    s.minimum = minimum;
    s.maximum = maximum;
    s.step = 0.1f;
    s.text = ValueText::decibel;
    return s;
}

constexpr ParameterInfo toggleParameter(Parameter parameter, const char* id, const char* name,
                                        const char* shortLabel, bool defaultOn)
{
    return baseParameter(parameter, id, name, shortLabel, ParameterKind::toggle,
                         defaultOn ? 1.0f : 0.0f);
}

// One of numItems items, by index.
constexpr ParameterInfo choiceParameter(Parameter parameter, const char* id, const char* name,
                                        const char* shortLabel, int numItems, int defaultItem)
{
    ParameterInfo s = baseParameter(parameter, id, name, shortLabel, ParameterKind::choice,
                                    static_cast<float>(defaultItem));
    s.maximum = static_cast<float>(numItems - 1);
    return s;
}

// Every host parameter, once. To add one: give it a Parameter above and a line here (in the same
// place in both: the host order, which saved states and automation do not depend on, but hosts
// show); then give the engine its use of it, a field in EngineParams and its line in
// kEngineFields. The processor's layout and per-block record, the editor's heading, the
// renderer's --set, --list, usage text and labels, and the test rigs all follow the table.
inline constexpr ParameterInfo kParameterTable[] = {
    choiceParameter(Parameter::preset, "preset", "Preset", "Preset", kNumPresets, 0),
    toggleParameter(Parameter::bypass, "bypass", "Bypass", "Bypass", false),
    percentParameter(Parameter::ns1, "ns1", "NS1 Guitar Clean", "NS1", 0.0f),
    percentParameter(Parameter::quality, "quality", "Studio Quality", "Quality", 25.0f),
    percentParameter(Parameter::aggression, "aggression", "Aggression", "Aggression", 50.0f,
                     ValueText::biteSoft),
    percentParameter(Parameter::leveler, "leveler", "Pitch-Peak & Leveler", "Leveler", 40.0f),
    decibelParameter(Parameter::output, "output", "Output Gain", "Output", -24.0f, 12.0f, 0.0f),
    percentParameter(Parameter::reverbMix, "reverb_mix", "Reverb Mix", "Reverb", 25.0f),
    toggleParameter(Parameter::reverbOn, "reverb_on", "Reverb On", "Reverb", true),
    percentParameter(Parameter::delayMix, "delay_mix", "Delay Mix", "Delay", 15.0f),
    toggleParameter(Parameter::delayOn, "delay_on", "Delay On", "Delay", true),
};

inline constexpr int kNumParameters = static_cast<int>(std::size(kParameterTable));

constexpr bool tableFollowsParameterOrder()
{
    for (int i = 0; i < kNumParameters; ++i)
        if (kParameterTable[i].parameter != static_cast<Parameter>(i))
            return false;
    return static_cast<int>(Parameter::delayOn) == kNumParameters - 1;
}
static_assert(tableFollowsParameterOrder(), "one entry per parameter, in host order");

constexpr const ParameterInfo& parameterInfo(Parameter parameter)
{
    return kParameterTable[static_cast<std::size_t>(parameter)];
}

// The engine's value of a number parameter at a host value.
constexpr float engineValue(Parameter parameter, float hostValue)
{
    return hostValue * parameterInfo(parameter).engineScale;
}

// What the engine is handed when the host leaves a number parameter at its default.
constexpr float engineDefault(Parameter parameter)
{
    return engineValue(parameter, parameterInfo(parameter).defaultValue);
}

constexpr bool isOnByDefault(Parameter parameter)
{
    return parameterInfo(parameter).defaultValue > 0.5f;
}

} // namespace cdv
