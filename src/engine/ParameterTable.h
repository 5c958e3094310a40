#pragma once

#include "Voicings.h"

#include <cstddef>
#include <iterator>

namespace cdv
{

// Every host parameter, once, in host order (which hosts show; saved states and automation do
// not depend on it): its name in the code, the maker of its kind, then its ID, name, short
// label and the maker's own values (see the makers below). To add a parameter, add its line
// here, then give the engine its use of it: a field in EngineParams and its line in
// kEngineFields. The Parameter names, the IDs, the processor's layout and per-block record,
// the editor's heading, the renderer's --set, --list, usage text and labels, the LV2 metadata
// and the test rigs all follow this list; the engine's fields and the editor's controls are
// checked against it when they compile.
#define CDV_PARAMETERS(X)                                                                          \
    X(preset, choiceParameter, "preset", "Preset", "Preset", kNumPresets, 0)                       \
    X(bypass, toggleParameter, "bypass", "Bypass", "Bypass", false)                                \
    X(ns1, percentParameter, "ns1", "NS1 Guitar Clean", "NS1", 0.0f)                               \
    X(quality, percentParameter, "quality", "Studio Quality", "Quality", 25.0f)                    \
    X(aggression, percentParameter, "aggression", "Aggression", "Aggression", 50.0f,               \
      ValueText::biteSoft)                                                                         \
    X(leveler, percentParameter, "leveler", "Pitch-Peak & Leveler", "Leveler", 40.0f)              \
    X(output, decibelParameter, "output", "Output Gain", "Output", -24.0f, 12.0f, 0.0f)            \
    X(reverbMix, percentParameter, "reverb_mix", "Reverb Mix", "Reverb", 25.0f)                    \
    X(reverbOn, toggleParameter, "reverb_on", "Reverb On", "Reverb", true)                         \
    X(delayMix, percentParameter, "delay_mix", "Delay Mix", "Delay", 15.0f)                        \
    X(delayOn, toggleParameter, "delay_on", "Delay On", "Delay", true)

// The host parameters, in host order.
enum class Parameter : int
{
#define CDV_PARAMETER_NAME(name, ...) name,
    CDV_PARAMETERS(CDV_PARAMETER_NAME)
#undef CDV_PARAMETER_NAME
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

// The parameters' declarations, as CDV_PARAMETERS lists them.
inline constexpr ParameterInfo kParameterTable[] = {
#define CDV_PARAMETER_ROW(name, make, ...) make(Parameter::name, __VA_ARGS__),
    CDV_PARAMETERS(CDV_PARAMETER_ROW)
#undef CDV_PARAMETER_ROW
};

inline constexpr int kNumParameters = static_cast<int>(std::size(kParameterTable));

constexpr bool tableFollowsParameterOrder()
{
    for (int i = 0; i < kNumParameters; ++i)
        if (kParameterTable[i].parameter != static_cast<Parameter>(i))
            return false;
    return true;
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
