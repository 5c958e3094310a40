#pragma once

#include "engine/ParameterTable.h"

#include <array>

// Parameter identifiers, in host order, as the parameter table states them: ids::reverbMix is
// "reverb_mix".
namespace cdv::ids
{
#define CDV_PARAMETER_ID(name, ...)                                                                \
    inline constexpr const char* name = parameterInfo(Parameter::name).id;
CDV_PARAMETERS(CDV_PARAMETER_ID)
#undef CDV_PARAMETER_ID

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
