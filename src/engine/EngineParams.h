#pragma once

#include "ParameterTable.h"
#include "Tempo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace cdv
{

// Per-block control record from the processor to the engine. A default record is what the
// plug-in hands the engine with every parameter at its default.
struct EngineParams
{
    int32_t preset = static_cast<int32_t>(parameterInfo(Parameter::preset).defaultValue);
    float ns1 = engineDefault(Parameter::ns1);
    float quality = engineDefault(Parameter::quality);
    float aggression = engineDefault(Parameter::aggression);
    float leveler = engineDefault(Parameter::leveler);
    float outputGainDb = engineDefault(Parameter::output);
    float reverbMix = engineDefault(Parameter::reverbMix);
    float delayMix = engineDefault(Parameter::delayMix);
    bool reverbOn = isOnByDefault(Parameter::reverbOn);
    bool delayOn = isOnByDefault(Parameter::delayOn);
    bool bypass = isOnByDefault(Parameter::bypass);
    double bpm = kFallbackBpm;
};

// Where each parameter lands in the record: the field of its kind that the engine reads.
struct EngineField
{
    Parameter parameter;
    int32_t EngineParams::*choice = nullptr;
    bool EngineParams::*toggle = nullptr;
    float EngineParams::*number = nullptr;
};

constexpr EngineField choiceField(Parameter p, int32_t EngineParams::*field)
{
    return {p, field, nullptr, nullptr};
}
constexpr EngineField toggleField(Parameter p, bool EngineParams::*field)
{
    return {p, nullptr, field, nullptr};
}
constexpr EngineField numberField(Parameter p, float EngineParams::*field)
{
    return {p, nullptr, nullptr, field};
}

// In the table's order.
inline constexpr EngineField kEngineFields[] = {
    choiceField(Parameter::preset, &EngineParams::preset),
    toggleField(Parameter::bypass, &EngineParams::bypass),
    numberField(Parameter::ns1, &EngineParams::ns1),
    numberField(Parameter::quality, &EngineParams::quality),
    numberField(Parameter::aggression, &EngineParams::aggression),
    numberField(Parameter::leveler, &EngineParams::leveler),
    numberField(Parameter::output, &EngineParams::outputGainDb),
    numberField(Parameter::reverbMix, &EngineParams::reverbMix),
    toggleField(Parameter::reverbOn, &EngineParams::reverbOn),
    numberField(Parameter::delayMix, &EngineParams::delayMix),
    toggleField(Parameter::delayOn, &EngineParams::delayOn),
};

constexpr bool fieldsFollowTheTable()
{
    if (std::size(kEngineFields) != static_cast<std::size_t>(kNumParameters))
        return false;
    for (int i = 0; i < kNumParameters; ++i)
    {
        const EngineField& f = kEngineFields[i];
        const ParameterKind kind = kParameterTable[i].kind;
        if (f.parameter != static_cast<Parameter>(i) ||
            (f.choice != nullptr) != (kind == ParameterKind::choice) ||
            (f.toggle != nullptr) != (kind == ParameterKind::toggle) ||
            (f.number != nullptr) != (kind == ParameterKind::number))
            return false;
    }
    return true;
}
static_assert(fieldsFollowTheTable(), "one field of the parameter's kind per parameter");

// Puts a host value into the parameter's field: a number in the engine's units, a toggle on
// above one half, a choice truncated toward zero and held to its items.
inline void setEngineValue(EngineParams& p, const EngineField& field, float hostValue)
{
    const ParameterInfo& info = parameterInfo(field.parameter);
    if (field.choice != nullptr)
        p.*field.choice =
            hostValue >= 0.0f ? static_cast<int32_t>(std::min(hostValue, info.maximum)) : 0;
    else if (field.toggle != nullptr)
        p.*field.toggle = hostValue > 0.5f;
    else
        p.*field.number = engineValue(field.parameter, hostValue);
}

} // namespace cdv
