#pragma once

#include <cstdint>

namespace cdv
{

// Per-block control record from the processor to the engine.
struct EngineParams
{
    int32_t preset = 0;
    float ns1 = 0.0f;
    float quality = 0.25f;
    float aggression = 0.5f;
    float leveler = 0.4f;
    float outputGainDb = 0.0f;
    float reverbMix = 0.2f;
    float delayMix = 0.12f;
    bool reverbOn = true;
    bool delayOn = true;
    bool bypass = false;
    double bpm = 120.0;
};

} // namespace cdv
