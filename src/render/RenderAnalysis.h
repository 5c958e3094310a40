#pragma once

#include "LoudnessMeter.h"
#include "plot/LevelTrace.h"
#include "plot/SpectrumAverage.h"

#include <cstdint>
#include <vector>

namespace cdvrender
{

// The processor's meters after one block.
struct MeterReading
{
    double seconds = 0.0; // start of the block
    float cleanReductionDb = 0.0f;
    float gainReductionDb = 0.0f;
    float harmonicsLevel = 0.0f;
    bool whileInput = false; // the block lies (partly) within the input, not in the tail
};

// Summary figures of a render. The input's level and loudness are over the input alone, the
// output's over the whole rendered length, tail included; meter figures are over the blocks
// that carry input.
struct RenderFigures
{
    float inputRmsDb = -180.0f;
    float inputPeakDb = -180.0f;
    float outputRmsDb = -180.0f;
    float outputPeakDb = -180.0f;
    float cleanupAvgDb = 0.0f;
    float cleanupMaxDb = 0.0f;
    float gainReductionAvgDb = 0.0f;
    float gainReductionMaxDb = 0.0f;
    float harmonicsAvg = 0.0f;
    float harmonicsMax = 0.0f;
    LoudnessFigures inputLoudness{};
    LoudnessFigures outputLoudness{};
};

// Everything measured while rendering: for the summary, the demo table and the plot.
struct RenderAnalysis
{
    RenderAnalysis(double sampleRate, int inChannels, int outChannels);

    double sampleRate;
    int inputChannels;
    int outputChannels;
    std::int64_t inputSamples = 0;
    std::int64_t outputSamples = 0;
    std::int64_t samplesOverFullScale = 0;
    LevelTrace input;
    LevelTrace output;
    SpectrumAverage inputSpectrum;
    SpectrumAverage outputSpectrum;
    LoudnessMeter inputLoudness;
    LoudnessMeter outputLoudness;
    std::vector<MeterReading> meters;

    RenderFigures figures() const;
};

} // namespace cdvrender
