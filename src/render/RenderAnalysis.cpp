/*
 * Collects what one render measured and reduces it to summary figures. Levels and loudness come
 * straight from their meters. The meter averages and maxima cover only readings marked whileInput,
 * so blocks in the tail do not dilute them.
 */
#include "RenderAnalysis.h"

#include <algorithm>

namespace cdvrender
{

RenderAnalysis::RenderAnalysis(double rate, int inChannels, int outChannels)
    : sampleRate(rate), inputChannels(inChannels), outputChannels(outChannels), input(rate),
      output(rate), inputSpectrum(inChannels, rate), outputSpectrum(outChannels, rate),
      inputLoudness(inChannels, rate), outputLoudness(outChannels, rate)
{
}

RenderFigures RenderAnalysis::figures() const
{
    RenderFigures f;
    f.inputRmsDb = input.totalRmsDb();
    f.inputPeakDb = input.totalPeakDb();
    f.outputRmsDb = output.totalRmsDb();
    f.outputPeakDb = output.totalPeakDb();
    f.inputLoudness = inputLoudness.figures();
    f.outputLoudness = outputLoudness.figures();

    // The sums are kept in double before dividing. With no input blocks the averages keep their
    // zero defaults and nothing is divided by zero. The maxima start from zero, so a negative
    // reading never lowers them.
    double clean = 0.0, reduction = 0.0, harmonics = 0.0;
    int count = 0;
    for (const auto& m : meters)
    {
        if (!m.whileInput)
            continue;
        clean += m.cleanReductionDb;
        reduction += m.gainReductionDb;
        harmonics += m.harmonicsLevel;
        f.cleanupMaxDb = std::max(f.cleanupMaxDb, m.cleanReductionDb);
        f.gainReductionMaxDb = std::max(f.gainReductionMaxDb, m.gainReductionDb);
        f.harmonicsMax = std::max(f.harmonicsMax, m.harmonicsLevel);
        ++count;
    }
    if (count > 0)
    {
        f.cleanupAvgDb = static_cast<float>(clean / count);
        f.gainReductionAvgDb = static_cast<float>(reduction / count);
        f.harmonicsAvg = static_cast<float>(harmonics / count);
    }
    return f;
}

} // namespace cdvrender
