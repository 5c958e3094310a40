#pragma once

#include "engine/ParameterTable.h"

#include <array>

// Parameter identifiers, in host order, as the parameter table states them.
namespace cdv::ids
{
inline constexpr const char* preset = parameterInfo(Parameter::preset).id;
inline constexpr const char* bypass = parameterInfo(Parameter::bypass).id;
inline constexpr const char* ns1 = parameterInfo(Parameter::ns1).id;
inline constexpr const char* quality = parameterInfo(Parameter::quality).id;
inline constexpr const char* aggression = parameterInfo(Parameter::aggression).id;
inline constexpr const char* leveler = parameterInfo(Parameter::leveler).id;
inline constexpr const char* output = parameterInfo(Parameter::output).id;
inline constexpr const char* reverbMix = parameterInfo(Parameter::reverbMix).id;
inline constexpr const char* reverbOn = parameterInfo(Parameter::reverbOn).id;
inline constexpr const char* delayMix = parameterInfo(Parameter::delayMix).id;
inline constexpr const char* delayOn = parameterInfo(Parameter::delayOn).id;

inline constexpr int count = kNumParameters;

constexpr std::array<const char*, count> allIds()
{
    std::array<const char*, count> result{};
    for (int i = 0; i < count; ++i)
        result[static_cast<size_t>(i)] = kParameterTable[i].id;
    return result;
}
inline constexpr std::array<const char*, count> all = allIds();
} // namespace cdv::ids
