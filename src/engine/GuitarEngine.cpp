#include "GuitarEngine.h"

#include <algorithm>
#include <cmath>

namespace cdv
{

namespace
{
// RMS level in dB of a block's sum of squares. Meters read at most +60 dB: an infinite input sample
// would otherwise report +inf and leave any smoothing on the reading stuck. The sum is float in the
// running path and double in the bypass path.
template <typename T> float levelDb(T energy, T count)
{
    const T db = T(20) * std::log10(std::max(T(1e-9), std::sqrt(energy / count)));
    return static_cast<float>(std::min(db, T(60)));
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
} // namespace

GuitarEngine::GuitarEngine()
{
    activeVoicing = kPresets[0];
    macroSmoothCoef = 1.0f - std::exp(-(kControlInterval / sampleRate) / 0.03f);
}

void GuitarEngine::prepare(double newSampleRate, int /*maxBlockSize*/)
{
    sampleRate = static_cast<float>(std::max(newSampleRate, 8000.0));
    const float fs = sampleRate;

    cleanup.prepare(fs, state);
    pitchPeak.prepare(fs, state);
    voicingEq.prepare(fs, state);
    modulation.prepare(fs, state);
    aggression.prepare(fs, state);
    leveler.prepare(fs);
    studioQuality.prepare(fs, state);
    stereoWidth.prepare(fs);
    reverb.prepare(fs, state);
    tapeDelay.prepare(fs, state);

    sampleSmoothCoef = rampCoef(0.015f, fs);
    morphRate = 1.0f - std::exp(-static_cast<float>(kControlInterval) / (0.045f * fs));
    macroSmoothCoef = 1.0f - std::exp(-(kControlInterval / fs) / 0.03f);

    voicingReady = false;
    reset();
}

void GuitarEngine::reset()
{
    cleanup.reset(state);
    pitchPeak.reset(state);
    voicingEq.reset(state);
    modulation.reset(state);
    aggression.reset(state);
    leveler.reset();
    studioQuality.reset(state);
    stereoWidth.reset();
    clearReverb();
    tapeDelay.reset(state);

    controlCountdown = 0;
    nonFiniteSeen = false;
    reverbWasActive = false;
    delayWasActive = false;
}

void GuitarEngine::clearReverb()
{
    reverb.clear(state.reverb[0]);
    reverb.clear(state.reverb[1]);
}

void GuitarEngine::updateCoefficients()
{
    const float* v = activeVoicing.data();
    const float fs = sampleRate;
    cleanup.updateCoefficients(v, fs, state);
    pitchPeak.updateCoefficients(v, fs, state);
    voicingEq.updateCoefficients(v, fs, state);
    modulation.updateCoefficients(v, fs, state);
    aggression.updateCoefficients(v, fs, state);
    studioQuality.updateCoefficients(v, fs, state);
    reverb.updateCoefficients(v, fs, state);
    tapeDelay.updateCoefficients(v, fs, state);
    voicingTrim = std::pow(10.0f, v[trimDb] / 20.0f);
}

void GuitarEngine::loadVoicing(int preset)
{
    const VoicingRow& row = presetRow(preset);
    if (!voicingReady)
    {
        currentVoicing = row;
        targetVoicing = row;
        activeVoicing = row;
        voicingReady = true;
        morphPending = false;
        presetIndex = preset;
        updateCoefficients();
    }
    else if (preset != presetIndex)
    {
        // A running morph carries on from wherever the current row stands.
        targetVoicing = row;
        presetIndex = preset;
        morphPending = true;
    }
}

void GuitarEngine::controlTick(int numChannels)
{
    if (morphPending)
    {
        float largest = 0.0f;
        for (int i = 0; i < kNumVoicingColumns; ++i)
        {
            const float diff = targetVoicing[i] - currentVoicing[i];
            largest = std::max(largest, std::fabs(diff) / (std::fabs(targetVoicing[i]) + 1.0f));
            currentVoicing[i] += morphRate * diff;
        }
        if (largest < 1e-4f)
        {
            currentVoicing = targetVoicing;
            morphPending = false;
        }
        activeVoicing = currentVoicing;
        updateCoefficients();
    }

    const float a = macroSmoothCoef;
    const float aggressionTarget =
        lastParams.aggression < 0.0f ? -1.0f : 2.0f * std::min(lastParams.aggression, 1.0f) - 1.0f;
    const float macroTarget[4] = {clamp01(lastParams.ns1), clamp01(lastParams.quality),
                                  aggressionTarget, clamp01(lastParams.leveler)};
    for (int i = 0; i < 4; ++i)
        macroSmooth[i] += a * (macroTarget[i] - macroSmooth[i]);

    ControlContext ctx;
    ctx.fs = sampleRate;
    ctx.dt = kControlInterval / sampleRate;
    ctx.voicing = activeVoicing.data();
    ctx.ns1 = macroSmooth[0];
    ctx.quality = macroSmooth[1];
    ctx.aggression = macroSmooth[2];
    ctx.leveler = macroSmooth[3];
    ctx.params = &lastParams;
    ctx.numChannels = numChannels;

    cleanup.controlTick(ctx, state, numChannels);
    pitchPeak.controlTick(ctx);
    modulation.controlTick(ctx);
    aggression.controlTick(ctx);
    leveler.controlTick(ctx, state.clean.gateThreshold[0]);
    studioQuality.controlTick(ctx, state.quality, leveler.levelerGainDb(), leveler.averageLevelDb(),
                              cleanup.largestActivity());
    stereoWidth.controlTick(ctx);
    reverb.controlTick(ctx);
    tapeDelay.controlTick(ctx);

    reverbActive =
        (lastParams.reverbOn && lastParams.reverbMix > 0.0f) || mixSmooth[1] * mixSmooth[3] > 1e-4f;
    delayActive =
        (lastParams.delayOn && lastParams.delayMix > 0.0f) || mixSmooth[2] * mixSmooth[4] > 1e-4f;
    // An effect that has faded out is cleared, so switching it on again starts from silence.
    if (!reverbActive && reverbWasActive)
        clearReverb();
    if (!delayActive && delayWasActive)
    {
        tapeDelay.clear(state.delay[0]);
        tapeDelay.clear(state.delay[1]);
    }
    reverbWasActive = reverbActive;
    delayWasActive = delayActive;
}

void GuitarEngine::processSlice(float* const* channelData, int numChannels, int offset, int length)
{
    // Each stage runs over the whole slice before the next. Up to the stereo section the two
    // channels travel side by side in one vector (a mono input leaves the right lane silent),
    // so every stage runs both with one instruction stream; each lane meets the same
    // arithmetic in the same order as when a channel runs alone, sample by sample.
    StereoSample x[kControlInterval] = {};
    StereoSample v[kControlInterval];
    float gain[kControlInterval];
    float rev[kControlInterval];
    float del[kControlInterval];
    float bypassFade[kControlInterval];
    SwellGlideModulation::Phases phases[kControlInterval];

    const float* left = channelData[0] + offset;
    const float* right = numChannels == 2 ? channelData[1] + offset : nullptr;
    // Locals, so the smoothers and the sum stay in registers rather than going through memory
    // on every sample (the slice's stores could alias the members).
    float smooth[6];
    std::copy(mixSmooth, mixSmooth + 6, smooth);
    float energy = inputEnergy;
    for (int i = 0; i < length; ++i)
    {
        for (int k = 0; k < 6; ++k)
            smooth[k] += sampleSmoothCoef * (mixTarget[k] - smooth[k]);
        gain[i] = smooth[0];
        rev[i] = smooth[1] * smooth[3];
        del[i] = smooth[2] * smooth[4];
        bypassFade[i] = smooth[5];
        const float l = left[i];
        energy += l * l;
        float r = 0.0f;
        if (right != nullptr)
        {
            r = right[i];
            energy += r * r;
        }
        x[i] = stereo(l, r);
    }
    std::copy(smooth, smooth + 6, mixSmooth);
    inputEnergy = energy;
    for (int i = 0; i < length; ++i)
        phases[i] = modulation.advancePhases();

    cleanup.processSlice(state.clean, x, v, length, numChannels);
    pitchPeak.processSlice(state.pitchPeak, v, length, numChannels);
    for (int i = 0; i < length; ++i)
        v[i] = voicingEq.process(state.eq, v[i]);
    const StereoSample gateThreshold = state.clean.gateThreshold;
    for (int i = 0; i < length; ++i)
    {
        v[i] = modulation.process(state.mod, v[i], gateThreshold, phases[i]);
        // Aggression reads the attack envelopes of this very sample.
        v[i] = aggression.process(state.aggression, v[i], state.mod.fastEnv, state.mod.slowEnv);
    }

    for (int i = 0; i < length; ++i)
    {
        float both[2] = {v[i][0], v[i][1]};
        leveler.process(both, numChannels, sampleSmoothCoef);
        v[i] = stereo(both[0], both[1]);
    }

    for (int i = 0; i < length; ++i)
        v[i] = studioQuality.process(state.quality, v[i]);
    if (numChannels == 2)
        for (int i = 0; i < length; ++i)
        {
            float l = v[i][0];
            float r = v[i][1];
            stereoWidth.process(l, r);
            v[i] = stereo(l, r);
        }

    float dry[2][kControlInterval];
    for (int i = 0; i < length; ++i)
    {
        dry[0][i] = v[i][0];
        dry[1][i] = v[i][1];
    }
    float wetReverb[2][kControlInterval];
    float wetDelay[2][kControlInterval];
    const float* dryChannels[2] = {dry[0], dry[1]};
    float* reverbChannels[2] = {wetReverb[0], wetReverb[1]};
    float* delayChannels[2] = {wetDelay[0], wetDelay[1]};
    if (reverbActive)
        reverb.processSlice(state, dryChannels, reverbChannels, numChannels, length);
    else
        std::fill(&wetReverb[0][0], &wetReverb[0][0] + 2 * kControlInterval, 0.0f);
    if (delayActive)
        tapeDelay.processSlice(state, dryChannels, delayChannels, numChannels, length);
    else
        std::fill(&wetDelay[0][0], &wetDelay[0][0] + 2 * kControlInterval, 0.0f);

    const float reverbColumn = activeVoicing[reverbLevel];
    const float delayColumn = activeVoicing[delayLevel];
    for (int i = 0; i < length; ++i)
    {
        const float dryGain = std::clamp(2.0f - 2.0f * std::max(rev[i], del[i]), 0.0f, 1.0f);
        const float reverbGain = std::min(2.0f * rev[i], 1.0f) * reverbColumn * 2.2f;
        const float delayGain = std::min(2.0f * del[i], 1.0f) * delayColumn;

        for (int c = 0; c < numChannels; ++c)
        {
            const float m =
                wetReverb[c][i] * reverbGain + dry[c][i] * dryGain + wetDelay[c][i] * delayGain;
            float y = m * gain[i] * (1.0f - bypassFade[i]) + x[i][c] * bypassFade[i];
            if (!std::isfinite(y))
            {
                nonFiniteSeen = true;
                y = 0.0f;
            }
            channelData[c][offset + i] = y;
            outputEnergy += y * y;
        }
    }
}

void GuitarEngine::process(float* const* channelData, int numChannels, int numSamples,
                           const EngineParams& params, EngineMeters& meters)
{
    if (numSamples < 1 || numChannels < 1)
        return;
    numChannels = std::min(numChannels, 2);

    if (params.bypass && mixSmooth[5] >= 0.9999f)
    {
        mixSmooth[5] = 1.0f;
        wasBypassed = true;
        double sum = 0.0;
        for (int c = 0; c < numChannels; ++c)
            for (int n = 0; n < numSamples; ++n)
                sum += static_cast<double>(channelData[c][n]) * channelData[c][n];
        const float level = levelDb(sum, static_cast<double>(numSamples) * numChannels);
        meters = {0.0f, 0.0f, 0.0f, level, level};
        return;
    }
    if (wasBypassed)
    {
        reset();
        wasBypassed = false;
    }

    loadVoicing(std::clamp(static_cast<int>(params.preset), 0, kNumPresets - 1));

    cleanup.beginBlock(state);
    leveler.beginBlock();
    studioQuality.beginBlock();
    inputEnergy = 0.0f;
    outputEnergy = 0.0f;

    // NaN and anything below -24 dB fall to the -24 dB floor.
    const float outputGain = params.outputGainDb >= -24.0f
                                 ? std::pow(10.0f, std::min(params.outputGainDb, 12.0f) / 20.0f)
                                 : std::pow(10.0f, -24.0f / 20.0f);
    mixTarget[0] = outputGain * voicingTrim;
    mixTarget[1] = clamp01(params.reverbMix);
    mixTarget[2] = clamp01(params.delayMix);
    mixTarget[3] = params.reverbOn ? 1.0f : 0.0f;
    mixTarget[4] = params.delayOn ? 1.0f : 0.0f;
    mixTarget[5] = params.bypass ? 1.0f : 0.0f;
    lastParams = params;

    // Between two control ticks every control-rate value is fixed, so the samples up to the
    // next tick run as one slice, stage after stage; the tick grid runs on across blocks.
    for (int n = 0; n < numSamples;)
    {
        if (controlCountdown <= 0)
        {
            controlTick(numChannels);
            controlCountdown = kControlInterval;
        }
        const int length = std::min(controlCountdown, numSamples - n);
        controlCountdown -= length;
        processSlice(channelData, numChannels, n, length);
        n += length;
    }

    if (nonFiniteSeen)
        reset();

    const float count = static_cast<float>(numSamples) * static_cast<float>(numChannels);
    meters.inputLevelDb = levelDb(inputEnergy, count);
    meters.outputLevelDb = levelDb(outputEnergy, count);
    meters.gainReductionDb = leveler.blockMaxReductionDb();
    meters.cleanReductionDb = cleanup.cleanReductionDb(state, numChannels);
    meters.harmonicsLevel = clamp01(studioQuality.blockMaxHarmonicsLevel(numChannels));
}

} // namespace cdv
