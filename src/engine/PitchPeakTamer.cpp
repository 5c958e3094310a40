/*
 * Sets the pitch-peak tamer's coefficients and clears its state. prepare fixes the envelope times
 * for the sample rate, setVoicing tunes the four band filters from the voicing, and controlTick
 * sets the cut depth. Call prepare before setVoicing, because the prewarp reads fs.
 */
#include "PitchPeakTamer.h"

#include "Voicings.h"

namespace cdv
{

namespace
{

constexpr float kBandDamping = 1.0f / 3.5f;
// The highest resonance is the pick's: it rises fastest.
constexpr float kBandAttackSeconds[PitchPeakTamer::kBands] = {0.001f, 0.001f, 0.001f, 0.0004f};

} // namespace

void PitchPeakTamer::prepare(float sampleRate)
{
    fs = sampleRate;
    State& ch = state;
    ch.fullEnv.setTimes(0.001f, 0.050f, fs);
    for (StereoEnvelope& levels : ch.bandLevels)
        for (int i = 0; i < kBands; ++i)
            levels.setLaneTimes(i, kBandAttackSeconds[i], 0.050f, fs);
}

void PitchPeakTamer::reset()
{
    State& ch = state;
    for (int c = 0; c < 2; ++c)
    {
        ch.bands[c].clear();
        ch.bandLevels[c].clear();
    }
    ch.fullEnv.clear();
}

void PitchPeakTamer::setVoicing(const VoicingRow& voicing)
{
    for (int i = 0; i < kBands; ++i)
    {
        // Band i reads the i-th column counted from peakFreq1.
        const float g = prewarp(voicing[columnAfter(VoicingColumn::peakFreq1, i)], fs);
        for (StereoSvf& bands : state.bands)
            bands.setLaneCoefficients(i, g, kBandDamping);
    }
}

void PitchPeakTamer::controlTick(const ControlContext& ctx)
{
    // If either the leveler or peakStrength is zero, amount is zero and active() turns the stage
    // off.
    amount = ctx.leveler * (*ctx.voicing)[VoicingColumn::peakStrength] * 1.5f;
}

} // namespace cdv
