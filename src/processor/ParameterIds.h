#pragma once

#include "engine/ParameterSpecs.h"

#include <array>

// Parameter identifiers, in host order, as the parameter table states them.
namespace cdv::ids
{
inline constexpr const char* preset = spec(Parameter::preset).id;
inline constexpr const char* bypass = spec(Parameter::bypass).id;
inline constexpr const char* ns1 = spec(Parameter::ns1).id;
inline constexpr const char* quality = spec(Parameter::quality).id;
inline constexpr const char* aggression = spec(Parameter::aggression).id;
inline constexpr const char* leveler = spec(Parameter::leveler).id;
inline constexpr const char* output = spec(Parameter::output).id;
inline constexpr const char* reverbMix = spec(Parameter::reverbMix).id;
inline constexpr const char* reverbOn = spec(Parameter::reverbOn).id;
inline constexpr const char* delayMix = spec(Parameter::delayMix).id;
inline constexpr const char* delayOn = spec(Parameter::delayOn).id;

inline constexpr int count = kNumParameters;

constexpr std::array<const char*, count> allIds()
{
    std::array<const char*, count> result{};
    for (int i = 0; i < count; ++i)
        result[static_cast<size_t>(i)] = kParameterSpecs[i].id;
    return result;
}
inline constexpr std::array<const char*, count> all = allIds();
} // namespace cdv::ids
