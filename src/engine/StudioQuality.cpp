/*
 * Computes the coefficients at three rates: prepare for the sample rate, setVoicing for the
 * voicing, and controlTick once per slice for drive, bell gains and tilt. Each path that changes a
 * filter's coefficients or the bell gains ends in refreshMonoChain, so the mono pipeline keeps
 * copies of the current ones.
 */
#include "StudioQuality.h"
#include "Decibels.h"
#include "PortableMath.h"

#include "Voicings.h"

#include <algorithm>

namespace cdv
{

namespace
{
// SVF damping for a Q of 0.707, used by the Butterworth high-passes of the exciter.
constexpr float kButterworthDamping = 1.4144272f; // 1 / 0.707
} // namespace

void StudioQuality::prepare(float sampleRate)
{
    fs = sampleRate;
    State& ch = state;
    ch.harmonicsEnv.setTimes(0.005f, 0.15f, fs);
    ch.lowShelf.setCoefficient(onePoleUnclamped(95.0f, fs));
    ch.presence.setCoefficients(prewarpUnclamped(3600.0f, fs), 1.4285715f);
    // Lane 0 splits at 300 Hz and lane 1 at 3 kHz; the tilt does not use lanes 2 and 3.
    ch.detectors.c =
        StereoSample{onePoleUnclamped(300.0f, fs), onePoleUnclamped(3000.0f, fs), 1.0f, 1.0f};
    ch.balanceEnv.setTimes(0.05f, 0.3f, fs);
    ch.tiltSplit.setCoefficient(onePoleUnclamped(900.0f, fs));
    refreshMonoChain();
}

void StudioQuality::reset()
{
    tilt = 0.0f;
    tiltLow = 1.0f;
    tiltHigh = 1.0f;
    State& ch = state;
    ch.exciterIn.clear();
    ch.exciterOut.clear();
    ch.previousClipInput = splat(kBias);
    ch.previousClipIntegral = cubicSoftClipIntegral(splat(kBias));
    ch.harmonicsEnv.clear();
    ch.air.clear();
    ch.lowShelf.clear();
    ch.presence.clear();
    ch.body.clear();
    ch.detectors.clear();
    ch.balanceEnv.clear();
    ch.tiltSplit.clear();
}

void StudioQuality::setVoicing(const VoicingRow& voicing)
{
    const float exciterG = prewarp(voicing[VoicingColumn::exciterFreq], fs);
    const float airHighPassG = prewarp(voicing[VoicingColumn::airFreq], fs);
    const float airShelf = onePole(voicing[VoicingColumn::airFreq] + 1500.0f, fs);
    // Mud at 100 Hz gives a body bell at 200 Hz (the floor); mud at 300 Hz gives 340 Hz.
    const float bodyG = prewarp(std::max(voicing[VoicingColumn::mudFreq] + 40.0f, 200.0f), fs);
    State& ch = state;
    ch.exciterIn.setCoefficients(exciterG, kButterworthDamping);
    ch.exciterOut.setCoefficients(airHighPassG, kButterworthDamping);
    ch.air.setCoefficient(airShelf);
    ch.body.setCoefficients(bodyG, 1.0f);
    refreshMonoChain();
}

void StudioQuality::controlTick(const ControlContext& ctx, float levelerGainDb,
                                float averageLevelDb, float largestActivity)
{
    const VoicingRow& c = *ctx.voicing;
    const float q = ctx.quality;
    quality = q;

    // The drive follows the playing level so that quiet and loud guitars excite alike.
    const float levelComp =
        std::clamp(dbToGain(-18.0f - (levelerGainDb + averageLevelDb)), 0.5f, 8.0f);
    // For levelComp, a leveler gain of +6 dB with an average of -30 dB gives -18 + 24 = +6 dB,
    // about 2x, clamped to the range 0.5 to 8.
    drive = (2.0f + 6.0f * q) * c[VoicingColumn::exciterDrive] * levelComp;
    harmonicMix = 5.0f * q;

    // Recomputed only while the smoothed macro moves.
    if (q != gainKey)
    {
        gainAir = dbToGain(5.0f * q);
        gainPresence = dbToGain(2.5f * q);
        gainBody = dbToGain(-2.5f * q);
        gainLow = dbToGain(1.5f * q);
        gainKey = q;
        refreshMonoChain();
    }

    // The tilt learns the balance only while the guitar plays.
    float target = 1.5f;
    if (largestActivity > 0.5f)
    {
        const float high = gainToDb(std::max(highLevel() + 1e-9f, 1e-9f));
        const float low = gainToDb(std::max(lowLevel() + 1e-9f, 1e-9f));
        const float v = (c[VoicingColumn::tiltTargetDb] - (high - low)) * 0.5f;
        // This equals clamping v to ±5 and adding 1.5, so the target runs from -3.5 to 6.5 dB;
        // without playing it stays at 1.5.
        target = v < -5.0f ? -3.5f : std::min(v, 5.0f) + 1.5f;
    }
    if (ctx.dt != tiltRateDt)
    {
        tiltRate = 1.0f - portable::exp(-2.0f * ctx.dt);
        tiltRateDt = ctx.dt;
    }
    tilt += tiltRate * (target * q - tilt);
    // A tilt of 4 dB lowers the lows by 2 dB and raises the highs by 2 dB.
    tiltLow = dbToGain(-0.5f * tilt);
    tiltHigh = dbToGain(0.5f * tilt);
}

} // namespace cdv
