#include "LevelerCompressor.h"
#include "Decibels.h"

#include "Voicings.h"

#include <algorithm>

namespace cdv
{

void LevelerCompressor::prepare(float sampleRate)
{
    fs = sampleRate;
    meanSquareRate = rampCoef(0.3f, fs);
    releaseAttack[0] = timeCoef(0.06f, fs);
    releaseAttack[1] = timeCoef(0.0004f, fs);
}

void LevelerCompressor::reset()
{
    meanSquare = 0.0f;
    avgDb = -24.0f;
    gainDb = 0.0f;
    levelerTarget = 1.0f;
    levelerGain = 1.0f;
    levelerCutDb = 0.0f;
    envelope = 0.0f;
    currentReduction = 0.0f;
}

void LevelerCompressor::controlTick(const ControlContext& ctx, float gateThreshold0)
{
    const float* c = ctx.voicing;
    const float dt = ctx.dt;

    const float rms = std::sqrt(std::max(meanSquare, 1e-14f));
    const float levelDb = gainToDb(std::max(rms, 1e-9f));
    // Pauses neither raise the gain nor drag the average level down.
    const bool playing = std::sqrt(meanSquare) > 1.5f * gateThreshold0;

    if (playing)
        avgDb += (1.0f - std::exp(-dt / 1.5f)) * (std::clamp(levelDb, -60.0f, 0.0f) - avgDb);

    const float strength = std::clamp(ctx.leveler * c[levelerStrength], 0.0f, 1.6f);
    const float targetDb = c[levelTargetDb] - 16.0f;

    if (strength > 0.001f)
    {
        if (playing)
        {
            const float range = std::min(strength, 1.0f);
            const float want = std::clamp((targetDb - levelDb) * range, -18.0f, 12.0f * range);
            // Falls fast toward a lower gain, rises with the voicing's slow time.
            const float tau = want < gainDb ? 0.12f : c[levelerRiseMs] * 0.002f;
            gainDb += (1.0f - std::exp(-dt / tau)) * (want - gainDb);
        }
    }
    else
    {
        gainDb += (1.0f - std::exp(-dt / 0.05f)) * (0.0f - gainDb);
    }

    levelerTarget = dbToGain(gainDb);
    levelerCutDb = std::max(-gainDb, 0.0f);
    ratio = 1.0f + 4.0f * strength;
    slope = 1.0f - 1.0f / ratio;
    thresholdDb = targetDb + 4.0f + c[compThresholdDb];
}

} // namespace cdv
