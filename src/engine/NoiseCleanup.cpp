#include "NoiseCleanup.h"
#include "Decibels.h"
#include "PortableMath.h"

#include "Voicings.h"

#include <algorithm>
#include <cmath>

namespace cdv
{

namespace
{

// Damping values handed to the mains detector lanes, the notch tunings and the mud filter.
constexpr float kMainsDamping = 1.0f / 6.0f;
constexpr float kNotchDamping = 1.0f / 16.0f;
constexpr float kMudDamping = 1.0f / 1.4f;
constexpr float kBandReleaseSeconds[NoiseCleanup::kBands] = {0.090f, 0.070f, 0.050f, 0.040f,
                                                             0.030f, 0.025f, 0.025f};
// Release of each band as a fraction of the voicing's release time: higher bands let go sooner.
constexpr float kBandReleaseScale[NoiseCleanup::kBands] = {1.0f, 0.85f, 0.7f, 0.6f,
                                                           0.5f, 0.4f,  0.35f};
// Lower-harmonic notches cut deepest; the sixth only lightly.
constexpr float kHarmonicDepth[NoiseCleanup::kNotches] = {1.0f, 0.95f, 0.85f, 0.7f, 0.55f, 0.4f};

} // namespace

void NoiseCleanup::prepare(float sampleRate)
{
    fs = sampleRate;
    State& ch = state;
    // Lane 1 listens at 60 Hz and the other lanes at 50 Hz, so both mains frequencies are watched
    // at once.
    for (int lane = 0; lane < 4; ++lane)
        ch.mainsDetector.setLaneCoefficients(lane, prewarpUnclamped(lane == 1 ? 60.0f : 50.0f, fs),
                                             kMainsDamping);
    // Lanes before kMainsLane follow with fast times (1 ms, 60 ms); the mains lane and those after
    // it follow with slow times (50 ms, 400 ms).
    for (int lane = 0; lane < 4; ++lane)
        if (lane < kMainsLane)
            ch.levels.setLaneTimes(lane, 0.001f, 0.060f, fs);
        else
            ch.levels.setLaneTimes(lane, 0.050f, 0.400f, fs);
    // The notches start on the harmonics of 50 Hz (50, 100, 150 Hz and so on) to match
    // detectedMains below.
    for (int h = 0; h < NotchCascade::kMaxNotches; ++h)
        ch.notches.tune(h, prewarpUnclamped(static_cast<float>(h + 1) * 50.0f, fs), kNotchDamping);
    ch.mudLevels.setTimes(0.005f, 0.120f, fs);
    for (int c = 0; c < 2; ++c)
    {
        ch.split[c].prepare(fs);
        // The padding lane follows like the last band; nothing reads it.
        for (int l = 0; l < 4 * kBandVectors; ++l)
            ch.bandEnv[c][l / 4].setLaneTimes(l % 4, 0.0015f,
                                              kBandReleaseSeconds[std::min(l, kBands - 1)], fs);
    }
    // A DC blocker pole near 10 Hz: at 48 kHz it is about 0.99869.
    dcPole = 1.0f - kTwoPi * 10.0f / fs;
    bandOpening = timeCoef(0.0003f, fs);
    // A hold of 30 ms, which is 1440 samples at 48 kHz.
    bandHoldSamples = 0.03f * fs;
    // Both at 50 so that detectMains retunes nothing until the 60 Hz lane clearly wins.
    detectedMains = 50;
    tunedMains = 50;
}

void NoiseCleanup::reset()
{
    State& ch = state;
    ch.dcX1 = splat(0.0f);
    ch.dcY1 = splat(0.0f);
    ch.levels.clear();
    ch.gateThreshold = splat(0.001f);
    ch.mainsDetector.clear();
    ch.notches.clear();
    ch.mud.clear();
    ch.mudLevels.clear();
    for (int c = 0; c < 2; ++c)
    {
        ch.split[c].clear();
        // The floors start low (1e-4, with 3e-4 on the broadband lane) and are then tracked by
        // trackFloors.
        ch.floors[c][0].reset(splat(1e-4f));
        StereoSample start = splat(1e-4f);
        start[kBroadbandLane] = 3e-4f;
        ch.floors[c][1].reset(start);
        ch.activity[c] = 0.0f;
        for (int v = 0; v < kBandVectors; ++v)
        {
            ch.bandEnv[c][v].clear();
            ch.threshold[c][v] = splat(0.0f);
            ch.targetGain[c][v] = splat(1.0f);
            ch.gain[c][v] = splat(1.0f);
            ch.hold[c][v] = splat(0.0f);
        }
    }
    ch.preEnergy = splat(0.0f);
    ch.postEnergy = splat(0.0f);
    confidence = 0.0f;
    maxActivity = 0.0f;
}

// Only the mud filter is tuned from the voicing here; every other voicing column is read at the
// ticks.
void NoiseCleanup::setVoicing(const VoicingRow& voicing)
{
    state.mud.tune(voicing[VoicingColumn::mudFreq], kMudDamping, fs);
}

// Retunes every notch to the harmonics of mainsHz and records it, so detectMains calls this only
// when the detected frequency changes.
void NoiseCleanup::tuneNotches(int mainsHz, float rate)
{
    for (int h = 0; h < NotchCascade::kMaxNotches; ++h)
        state.notches.tune(h, prewarp(static_cast<float>((h + 1) * mainsHz), rate), kNotchDamping);
    tunedMains = mainsHz;
}

// The order matters here. refreshCaches first supplies the floor gains, factors and tick constants
// that trackFloors uses. trackFloors yields the largest activity that learnConfidence and
// setNotchDepths read. detectMains settles detectedMains before learnConfidence compares the two
// mains levels.
void NoiseCleanup::controlTick(const ControlContext& ctx)
{
    const float n = ctx.ns1;
    engaged = n > 1e-4f;
    refreshCaches(ctx);
    const float largest = trackFloors(ctx.numChannels, n);
    maxActivity = largest;
    detectMains(ctx.fs);
    learnConfidence(largest);
    setNotchDepths(n, largest, (*ctx.voicing)[VoicingColumn::humSensitivity]);
    mudDepth = n * (*ctx.voicing)[VoicingColumn::mudDepth];
}

void NoiseCleanup::refreshCaches(const ControlContext& ctx)
{
    const VoicingRow& v = *ctx.voicing;
    const float n = ctx.ns1;
    const float rate = ctx.fs;
    const float dt = ctx.dt;

    // Deepest band attenuation; the two top bands follow the voicing's hiss emphasis.
    // The powers and exponentials below change only with the macro, the voicing or the rate;
    // once the smoothed macro has settled they are reused instead of recomputed every tick.
    const float range = v[VoicingColumn::ns1RangeDb];
    const float w = 0.7f + 0.3f * v[VoicingColumn::hissEmphasis];
    // Recomputed only when one of the three inputs changes exactly. For example, n = 1, range 20
    // and w = 1 give 0.1 (-20 dB) for bands 0 to 3, -21 dB for band 4, and -22 and -23 dB for the
    // top two bands.
    if (n != floorGainKey[0] || range != floorGainKey[1] || w != floorGainKey[2])
    {
        for (int l = 0; l < 4; ++l)
            bandFloorGain[l] = dbToGain(-n * range);
        bandFloorGain[4] = dbToGain(-1.05f * n * range);
        bandFloorGain[5] = dbToGain(-1.1f * w * n * range);
        bandFloorGain[6] = dbToGain(-1.15f * w * n * range);
        floorGainKey[0] = n;
        floorGainKey[1] = range;
        floorGainKey[2] = w;
    }

    if (v[VoicingColumn::ns1ReleaseMs] != releaseKey[0] || rate != releaseKey[1])
    {
        // A 100 ms voicing release gives 100 ms for band 0 and 35 ms for band 6.
        for (int l = 0; l < kBands; ++l)
            bandRelease[l / 4][l % 4] =
                timeCoef(v[VoicingColumn::ns1ReleaseMs] * kBandReleaseScale[l] * 0.001f, rate);
        releaseKey[0] = v[VoicingColumn::ns1ReleaseMs];
        releaseKey[1] = rate;
    }

    // Per-tick constants: the floors can rise 30 dB or 6 dB per second. At dt = 0.01 s there are
    // 100 ticks per second and a warm-up of 10 ticks.
    if (dt != floorTickDt)
    {
        floorTick.riseFast = dbToGain(30.0f * dt);
        floorTick.riseSlow = dbToGain(6.0f * dt);
        floorTick.powerSmoothing = 1.0f - portable::exp(-dt / 0.08f);
        floorTick.ticksPerSecond = std::max(1, static_cast<int>(1.0f / dt));
        floorTick.warmUp = floorTick.ticksPerSecond / 10;
        floorTickDt = dt;
    }

    if (n != thresholdKey[0] || v[VoicingColumn::ns1ThresholdDb] != thresholdKey[1])
    {
        // With n = 1 and a threshold column of 10 dB, the band threshold sits 3 + 7 + 0 = 10 dB
        // (about 3.16 times) above each band floor.
        thresholdFactor =
            dbToGain(3.0f + 7.0f * n + 0.5f * (v[VoicingColumn::ns1ThresholdDb] - 10.0f));
        gateFactor = dbToGain(v[VoicingColumn::ns1ThresholdDb]);
        thresholdKey[0] = n;
        thresholdKey[1] = v[VoicingColumn::ns1ThresholdDb];
    }
}

float NoiseCleanup::expanderGain(float ratio, float exponent, int band) const
{
    const float floorGain = bandFloorGain[band];
    // Below the threshold (ratio < 1) with an exponent of at least 2, ratio^exponent is at most
    // ratio^2, which the double square gives exactly; the power, within far less than a part in
    // a million of the true value, then stays below the floor, where the gain rests anyway.
    const double square = static_cast<double>(ratio) * static_cast<double>(ratio);
    if (exponent >= 2.0f && square < 0.999999 * static_cast<double>(floorGain))
        return floorGain;
    return std::max(floorGain, portable::pow(ratio, exponent));
}

float NoiseCleanup::trackFloors(int numChannels, float n)
{
    const NoiseFloorTick& tick = floorTick;
    // The expansion grows steeper with the macro: exponent 2 at n = 0, 3 at n = 1.
    const float exponent = n + 2.0f;
    float largest = 0.0f;
    State& ch = state;
    for (int c = 0; c < numChannels; ++c)
    {
        const float inputLevel = ch.levels.value[c];
        // The bands' floors between 1e-6 and 0.0018, the broadband floor between 1.6e-5 and 0.005.
        ch.floors[c][0].update(ch.bandEnv[c][0].value, tick, splat(1e-6f), splat(0.0018f));
        StereoSample levels = ch.bandEnv[c][1].value;
        StereoSample lowest = splat(1e-6f);
        StereoSample highest = splat(0.0018f);
        levels[kBroadbandLane] = inputLevel;
        lowest[kBroadbandLane] = 1.6e-5f;
        highest[kBroadbandLane] = 0.005f;
        ch.floors[c][1].update(levels, tick, lowest, highest);

        // The gate threshold scales the broadband floor and is kept between 1e-4 and 0.025.
        const float gateThreshold = std::clamp(gateFactor * broadbandFloor(c), 1e-4f, 0.025f);
        ch.gateThreshold[c] = gateThreshold;
        const float playing = inputLevel > 2.0f * gateThreshold ? 1.0f : 0.0f;
        // Activity moves a fifth of the way per tick toward 1 while the input is above twice the
        // gate, and toward 0 otherwise.
        ch.activity[c] += 0.2f * (playing - ch.activity[c]);
        largest = std::max(largest, ch.activity[c]);

        for (int l = 0; l < kBands; ++l)
        {
            const float threshold = thresholdFactor * bandFloor(c, l);
            const float level = bandLevel(c, l);
            ch.threshold[c][l / 4][l % 4] = threshold;
            ch.targetGain[c][l / 4][l % 4] =
                level >= threshold ? 1.0f : expanderGain(level / threshold, exponent, l);
        }
    }
    return largest;
}

// A switch needs the other frequency to be 1.6 times stronger than the current one, which keeps
// the choice from flickering.
void NoiseCleanup::detectMains(float rate)
{
    // On the first channel, with hysteresis so the choice does not flicker.
    const float e50 = mainsLevel(50);
    const float e60 = mainsLevel(60);
    if (detectedMains == 50 && e60 > 1.6f * e50)
        detectedMains = 60;
    else if (detectedMains == 60 && e50 > 1.6f * e60)
        detectedMains = 50;
    if (detectedMains != tunedMains)
        tuneNotches(detectedMains, rate);
}

// The vote is 0 when the mains band stands 2 dB or less above the other frequency and reaches 1 at
// 7 dB; confidence then moves 5 percent of the way to the vote per tick.
void NoiseCleanup::learnConfidence(float largestActivity)
{
    // Confidence only learns while the guitar is quiet, when the mains band stands clear.
    const float e50 = mainsLevel(50);
    const float e60 = mainsLevel(60);
    const float mains = detectedMains == 60 ? e60 : e50;
    const float other = detectedMains == 60 ? e50 : e60;
    if (largestActivity < 0.3f && mains > 3e-6f)
    {
        const float standOut =
            gainToDb(std::max(mains, 1e-9f)) - gainToDb(std::max(other + 1e-9f, 1e-9f));
        const float vote = std::clamp((standOut - 2.0f) / 5.0f, 0.0f, 1.0f);
        confidence += 0.05f * (vote - confidence);
    }
}

// With n = 1, a confidence of 0.625 or more and sensitivity 1, the product 1.25 is capped at 0.99.
// Zero activity keeps it at 0.99, and the sixth notch then gets 0.99 x 0.4 = 0.396. activeNotches
// ends one past the last notch deeper than 1e-4.
void NoiseCleanup::setNotchDepths(float n, float largestActivity, float sensitivity)
{
    const float notchAmount = (1.0f - 0.2f * largestActivity) *
                              std::min(0.99f, 1.25f * n * std::min(1.6f * confidence, 1.0f) *
                                                  (0.75f + 0.25f * sensitivity));
    int activeNotches = 0;
    for (int h = 0; h < kNotches; ++h)
    {
        const float depth = std::min(notchAmount * kHarmonicDepth[h], 0.99f);
        if (depth > 1e-4f)
            activeNotches = h + 1;
        state.notches.setDepth(h, depth);
    }
    state.notches.active = activeNotches;
}

// Clears the energy sums that reductionDb compares at the end of the block.
void NoiseCleanup::beginBlock()
{
    state.preEnergy = splat(0.0f);
    state.postEnergy = splat(0.0f);
}

// Gives the largest energy drop over the channels in dB, between 0 and 60. For example, pre 1e-4
// against post 1e-5 gives 10 dB. A channel with near-zero input energy is skipped and counts as 0.
float NoiseCleanup::reductionDb(StereoSample preEnergy, StereoSample postEnergy, int numChannels)
{
    float largest = 0.0f;
    for (int c = 0; c < numChannels; ++c)
    {
        const float pre = preEnergy[c];
        const float post = postEnergy[c];
        if (pre <= 1e-12f)
            continue;
        const float db = 10.0f * portable::log10((pre + 1e-12f) / (post + 1e-12f));
        largest = std::max(largest, db);
    }
    return std::clamp(largest, 0.0f, 60.0f);
}

} // namespace cdv
