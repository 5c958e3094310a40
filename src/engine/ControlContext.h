#pragma once

#include "EngineParams.h"
#include "StageSlice.h"
#include "Voicings.h"

namespace cdv
{

// Samples between two control ticks: the longest slice a stage runs in one go.
constexpr int kSliceLength = 32;

// How fast the per-sample gains (output, mixes, bypass, the leveler's gain) follow their
// targets.
constexpr float kGainSmoothSeconds = 0.015f;

// What a control tick hands every stage: the rate, the tick period, the active voicing
// row, the smoothed macros and the block's record.
struct ControlContext
{
    float fs = 48000.0f;
    float dt = kSliceLength / 48000.0f;
    const VoicingRow* voicing = nullptr;
    float ns1 = 0.0f;        // smoothed, 0..1
    float quality = 0.0f;    // smoothed, 0..1
    float aggression = 0.0f; // smoothed, -1..+1
    float leveler = 0.0f;    // smoothed, 0..1
    const EngineParams* params = nullptr;
    int numChannels = 1;
    float sampleSmoothCoef = 0.0f; // the frame's per-sample smoothing of gains
};

} // namespace cdv
