#pragma once

#include "ParameterTable.h"
#include "Tempo.h"

#include <cstdint>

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

} // namespace cdv
