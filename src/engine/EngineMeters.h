#pragma once

namespace cdv
{

// The five meter values of a block, from the engine to the processor and editor.
struct EngineMeters
{
    float cleanReductionDb = 0.0f;
    float gainReductionDb = 0.0f;
    float harmonicsLevel = 0.0f;
    float inputLevelDb = -100.0f;
    float outputLevelDb = -100.0f;
};

} // namespace cdv
