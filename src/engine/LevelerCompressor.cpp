/*
 * Per-sample coefficients are set from the rate in prepare, and reset returns the detector,
 * leveler and envelope to rest. At each control tick, the mean square that the per-sample run
 * builds is read back as a dB level. From that level the tick moves the slow average and the
 * leveler's dB gain, then derives the ratio, slope and threshold that the header's gain computer
 * uses until the next tick. prepare must run before the first tick and slice, and each tick sees
 * the level left by the slices before it.
 */
#include "LevelerCompressor.h"
#include "Decibels.h"
#include "PortableMath.h"

#include "Voicings.h"

#include <algorithm>

namespace cdv
{

void LevelerCompressor::prepare(float sampleRate)
{
    fs = sampleRate;
    meanSquareRate = rampCoef(kMeanSquareSeconds, fs);
    releaseAttack[0] = timeCoef(kReleaseSeconds, fs);
    releaseAttack[1] = timeCoef(kAttackSeconds, fs);
}

void LevelerCompressor::reset()
{
    meanSquare = 0.0f;
    avgDb = kRestingAverageDb;
    gainDb = 0.0f;
    levelerTarget = 1.0f;
    levelerGain = 1.0f;
    levelerCutDb = 0.0f;
    envelope = 0.0f;
    currentReduction = 0.0f;
}

void LevelerCompressor::controlTick(const ControlContext& ctx, float gateThreshold0)
{
    const VoicingRow& c = *ctx.voicing;
    const float dt = ctx.dt;
    smoothCoef = ctx.sampleSmoothCoef;

    // The 1e-14 floor keeps the square root and the dB conversion finite on silence.
    const float rms = std::sqrt(std::max(meanSquare, 1e-14f));
    const float levelDb = gainToDb(std::max(rms, 1e-9f));
    // Pauses neither raise the gain nor drag the average level down.
    const bool playing = std::sqrt(meanSquare) > kPlayingOverGate * gateThreshold0;

    if (playing)
        avgDb += (1.0f - portable::exp(-dt / kAverageSeconds)) *
                 (std::clamp(levelDb, kFloorDb, 0.0f) - avgDb);

    const float strength =
        std::clamp(ctx.leveler * c[VoicingColumn::levelerStrength], 0.0f, kMaxStrength);
    const float targetDb = c[VoicingColumn::levelTargetDb] + kTargetOffsetDb;

    if (strength > 0.001f)
    {
        if (playing)
        {
            const float range = std::min(strength, 1.0f);
            // With a voicing target of 0 dB (so targetDb = -16), a level of -30 dB and strength
            // 0.5, want = 14 x 0.5 = 7 dB, clamped to the 6 dB boost allowed at half range.
            const float want =
                std::clamp((targetDb - levelDb) * range, -kMaxCutDb, kMaxBoostDb * range);
            // Falls fast toward a lower gain, rises with the voicing's slow time.
            const float tau =
                want < gainDb ? kFallSeconds : c[VoicingColumn::levelerRiseMs] * kRiseSecondsPerMs;
            // A one-pole step per tick: dt / tau sets how far gainDb moves toward want.
            gainDb += (1.0f - portable::exp(-dt / tau)) * (want - gainDb);
        }
    }
    else
    {
        gainDb += (1.0f - portable::exp(-dt / kReturnSeconds)) * (0.0f - gainDb);
    }

    levelerTarget = dbToGain(gainDb);
    levelerCutDb = std::max(-gainDb, 0.0f);
    // Strength 0.5 gives ratio 3 and slope 2/3; strength 0 gives ratio 1, which the slice treats
    // as no compression.
    ratio = 1.0f + kRatioPerStrength * strength;
    slope = 1.0f - 1.0f / ratio;
    thresholdDb = targetDb + kThresholdOverTargetDb + c[VoicingColumn::compThresholdDb];
}

} // namespace cdv
