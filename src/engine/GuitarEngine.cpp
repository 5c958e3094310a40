#include "GuitarEngine.h"

#include "Decibels.h"
#include "ParameterTable.h"
#include "PortableMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace cdv
{

namespace
{
// RMS level in dB of a block's sum of squares. Meters read at most +60 dB: an infinite input sample
// would otherwise report +inf and leave any smoothing on the reading stuck. The sum is float in the
// running path and double in the bypass path.
template <typename T> float levelDb(T energy, T count)
{
    const T db = T(20) * portable::log10(std::max(T(1e-9), std::sqrt(energy / count)));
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
    macroSmoothCoef = 1.0f - portable::exp(-(kSliceLength / sampleRate) / 0.03f);
}

void GuitarEngine::prepare(double newSampleRate, int /*maxBlockSize*/)
{
    sampleRate = static_cast<float>(std::max(newSampleRate, 8000.0));
    const float fs = sampleRate;
    forEachStage([fs](auto& stage) { stage.prepare(fs); });

    sampleSmoothCoef = rampCoef(kGainSmoothSeconds, fs);
    morphRate = 1.0f - portable::exp(-static_cast<float>(kSliceLength) / (0.045f * fs));
    macroSmoothCoef = 1.0f - portable::exp(-(kSliceLength / fs) / 0.03f);

    voicingReady = false;
    reset();
}

void GuitarEngine::reset()
{
    forEachStage([](auto& stage) { stage.reset(); });

    controlCountdown = 0;
    nonFiniteSeen = false;
    reverbWasActive = false;
    delayWasActive = false;
}

void GuitarEngine::clearReverb()
{
    reverb.reset();
}

void GuitarEngine::setVoicing()
{
    const VoicingRow& v = activeVoicing;
    forEachStage([&v](auto& stage) { stage.setVoicing(v); });
    voicingTrim = dbToGain(v[VoicingColumn::trimDb]);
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
        setVoicing();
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
        setVoicing();
    }

    const float a = macroSmoothCoef;
    const float aggressionTarget =
        lastParams.aggression < 0.0f ? -1.0f : 2.0f * std::min(lastParams.aggression, 1.0f) - 1.0f;
    const Macros macroTarget{clamp01(lastParams.ns1), clamp01(lastParams.quality), aggressionTarget,
                             clamp01(lastParams.leveler)};
    macroSmooth.approach(macroTarget, a);

    ControlContext ctx;
    ctx.fs = sampleRate;
    ctx.dt = kSliceLength / sampleRate;
    ctx.voicing = &activeVoicing;
    ctx.ns1 = macroSmooth.ns1;
    ctx.quality = macroSmooth.quality;
    ctx.aggression = macroSmooth.aggression;
    ctx.leveler = macroSmooth.leveler;
    ctx.params = &lastParams;
    ctx.numChannels = numChannels;
    ctx.sampleSmoothCoef = sampleSmoothCoef;

    // In signal order: the leveler and Studio Quality read what the clean-up and the leveler
    // have just made at this tick.
    cleanup.controlTick(ctx);
    pitchPeak.controlTick(ctx);
    voicingEq.controlTick(ctx);
    modulation.controlTick(ctx, cleanup.gateThreshold());
    aggression.controlTick(ctx, modulation.attackEnvelopes());
    leveler.controlTick(ctx, cleanup.gateThreshold()[0]);
    studioQuality.controlTick(ctx, leveler.levelerGainDb(), leveler.averageLevelDb(),
                              cleanup.largestActivity());
    stereoWidth.controlTick(ctx);
    reverb.controlTick(ctx);
    tapeDelay.controlTick(ctx);

    reverbActive = (lastParams.reverbOn && lastParams.reverbMix > 0.0f) ||
                   mixSmooth.reverbMix * mixSmooth.reverbSwitch > 1e-4f;
    delayActive = (lastParams.delayOn && lastParams.delayMix > 0.0f) ||
                  mixSmooth.delayMix * mixSmooth.delaySwitch > 1e-4f;
    // An effect that has faded out is cleared, so switching it on again starts from silence.
    if (!reverbActive && reverbWasActive)
        clearReverb();
    if (!delayActive && delayWasActive)
        tapeDelay.clear();
    reverbWasActive = reverbActive;
    delayWasActive = delayActive;
}

template <int numChannels>
void GuitarEngine::processSlice(float* const* channelData, int offset, int length)
{
    // Each stage runs over the whole slice before the next, through the one slice call. The two
    // channels travel side by side in one vector (a mono input leaves the right lane silent),
    // so every stage runs both with one instruction stream; each lane meets the same
    // arithmetic in the same order as when a channel runs alone, sample by sample.
    StereoSample x[kSliceLength];
    StereoSample v[kSliceLength];
    float gain[kSliceLength];
    float rev[kSliceLength];
    float del[kSliceLength];
    float bypassFade[kSliceLength];

    const float* left = channelData[0] + offset;
    const float* right = numChannels == 2 ? channelData[1] + offset : nullptr;
    // Locals, so the smoothers and the sum stay in registers rather than going through memory
    // on every sample (the slice's stores could alias the members).
    // The six smoothers side by side: the values in one vector, the switches (and two ones that
    // stay one) in another, so one product gives the output gain, both wet mixes and the fade.
    StereoSample values = {mixSmooth.outputGain, mixSmooth.reverbMix, mixSmooth.delayMix,
                           mixSmooth.bypassFade};
    StereoSample switches = {1.0f, mixSmooth.reverbSwitch, mixSmooth.delaySwitch, 1.0f};
    const StereoSample valueTargets = {mixTarget.outputGain, mixTarget.reverbMix,
                                       mixTarget.delayMix, mixTarget.bypassFade};
    const StereoSample switchTargets = {1.0f, mixTarget.reverbSwitch, mixTarget.delaySwitch, 1.0f};
    const float coef = sampleSmoothCoef;
    // Once a step leaves every smoother where it was, they stand at their fixed point and every
    // sample of the slice gets the same values (the usual case once a block's targets are met).
    const StereoSample nextValues = values + coef * (valueTargets - values);
    const StereoSample nextSwitches = switches + coef * (switchTargets - switches);
    const bool settled = sameBits(nextValues, values) && sameBits(nextSwitches, switches);
    const StereoSample settledMix = values * switches;
    if (!settled)
    {
        for (int i = 0; i < length; ++i)
        {
            values += coef * (valueTargets - values);
            switches += coef * (switchTargets - switches);
            const StereoSample mix = values * switches;
            gain[i] = mix[0];
            rev[i] = mix[1];
            del[i] = mix[2];
            bypassFade[i] = mix[3];
        }
    }
    mixSmooth.outputGain = values[0];
    mixSmooth.reverbMix = values[1];
    mixSmooth.delayMix = values[2];
    mixSmooth.bypassFade = values[3];
    mixSmooth.reverbSwitch = switches[1];
    mixSmooth.delaySwitch = switches[2];

    float inEnergy = inputEnergy;
    if (right == nullptr)
        for (int i = 0; i < length; ++i)
        {
            const float l = left[i];
            inEnergy += l * l;
            x[i] = stereo(l, 0.0f);
        }
    else
        for (int i = 0; i < length; ++i)
        {
            const float l = left[i];
            const float r = right[i];
            inEnergy += l * l;
            inEnergy += r * r;
            x[i] = stereo(l, r);
        }
    inputEnergy = inEnergy;

    cleanup.processSlice({x, v, length, numChannels});
    const StageSlice inPlace{v, v, length, numChannels};
    pitchPeak.processSlice(inPlace);
    voicingEq.processSlice(inPlace);
    modulation.processSlice(inPlace);
    aggression.processSlice(inPlace);
    leveler.processSlice(inPlace);
    studioQuality.processSlice(inPlace);
    stereoWidth.processSlice(inPlace);

    StereoSample wetReverb[kSliceLength];
    StereoSample wetDelay[kSliceLength];
    if (reverbActive)
        reverb.processSlice({v, wetReverb, length, numChannels});
    else
        std::fill(wetReverb, wetReverb + kSliceLength, splat(0.0f));
    if (delayActive)
        tapeDelay.processSlice({v, wetDelay, length, numChannels});
    else
        std::fill(wetDelay, wetDelay + kSliceLength, splat(0.0f));

    // The mix gains of every sample, four samples to a vector (std::clamp, std::max and
    // std::min lane by lane).
    const float reverbColumn = activeVoicing[VoicingColumn::reverbLevel];
    const float delayColumn = activeVoicing[VoicingColumn::delayLevel];
    float dryGain[kSliceLength];
    float reverbGain[kSliceLength];
    float delayGain[kSliceLength];
    float keepWet[kSliceLength];
    // Lane by lane from the smoothed values of four samples: reverb and delay mix (each times
    // its switch) and the bypass fade.
    const auto deriveGains = [&](int i, StereoSample r, StereoSample d, StereoSample b)
    {
        storeFour(dryGain + i, clampTo(2.0f - 2.0f * greater(r, d), splat(0.0f), splat(1.0f)));
        storeFour(reverbGain + i, lesser(2.0f * r, splat(1.0f)) * reverbColumn * 2.2f);
        storeFour(delayGain + i, lesser(2.0f * d, splat(1.0f)) * delayColumn);
        storeFour(keepWet + i, 1.0f - b);
    };
    if (settled)
    {
        // The same gains for every sample: worked out once, stored whole vectors at a time.
        const StereoSample g = splat(settledMix[0]);
        const StereoSample r = splat(settledMix[1]);
        const StereoSample d = splat(settledMix[2]);
        const StereoSample b = splat(settledMix[3]);
        for (int i = 0; i < length; i += 4)
        {
            deriveGains(i, r, d, b);
            storeFour(gain + i, g);
            storeFour(bypassFade + i, b);
        }
    }
    else
    {
        for (int i = length; i < ((length + 3) & ~3); ++i)
            rev[i] = del[i] = bypassFade[i] = 0.0f;
        for (int i = 0; i < length; i += 4)
            deriveGains(i, loadFour(rev + i), loadFour(del + i), loadFour(bypassFade + i));
    }
    // A whole vector of each kept: finite in every lane that holds a sample.
    const auto keepFinite = [this](StereoSample y)
    {
        const StereoMask finite = magnitude(y) <= std::numeric_limits<float>::max();
        if ((finite[0] & finite[1] & finite[2] & finite[3]) != 0)
            return y;
        nonFiniteSeen = true;
        return pick(finite, y, splat(0.0f));
    };
    // In a local: the output's stores could alias the member.
    float energy = outputEnergy;
    int first = 0;
    if (numChannels == 1)
    {
        // Mono: four samples to a vector, each lane with the arithmetic of the loop below; the
        // energy still adds the samples one after another. The unprocessed input is read where
        // it stands, each vector before its output overwrites it.
        for (; first + 4 <= length; first += 4)
        {
            const int i = first;
            const StereoSample m = firstChannelOfFour(wetReverb + i) * loadFour(reverbGain + i) +
                                   firstChannelOfFour(v + i) * loadFour(dryGain + i) +
                                   firstChannelOfFour(wetDelay + i) * loadFour(delayGain + i);
            const StereoSample y = keepFinite(m * loadFour(gain + i) * loadFour(keepWet + i) +
                                              loadFour(left + i) * loadFour(bypassFade + i));
            std::memcpy(channelData[0] + offset + i, &y, sizeof y);
            const StereoSample square = y * y;
            for (int k = 0; k < 4; ++k)
                energy += square[k];
        }
    }
    else
    {
        // Stereo: two samples to a vector, the left and right of sample i in lanes 0 and 1 and
        // those of sample i + 1 in lanes 2 and 3, each lane with the arithmetic of the loop below;
        // the energy still adds the samples one after another, left before right.
        const auto bothChannels = [](const StereoSample* p)
        { return interleave<0, 1, 4, 5>(p[0], p[1]); };
        const auto twice = [](const float* p) { return StereoSample{p[0], p[0], p[1], p[1]}; };
        float* const out[2] = {channelData[0] + offset, channelData[1] + offset};
        for (; first + 2 <= length; first += 2)
        {
            const int i = first;
            const StereoSample m = bothChannels(wetReverb + i) * twice(reverbGain + i) +
                                   bothChannels(v + i) * twice(dryGain + i) +
                                   bothChannels(wetDelay + i) * twice(delayGain + i);
            const StereoSample y = keepFinite(m * twice(gain + i) * twice(keepWet + i) +
                                              bothChannels(x + i) * twice(bypassFade + i));
            out[0][i] = y[0];
            out[1][i] = y[1];
            out[0][i + 1] = y[2];
            out[1][i + 1] = y[3];
            const StereoSample square = y * y;
            for (int k = 0; k < 4; ++k)
                energy += square[k];
        }
    }
    for (int i = first; i < length; ++i)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const float m = wetReverb[i][c] * reverbGain[i] + v[i][c] * dryGain[i] +
                            wetDelay[i][c] * delayGain[i];
            float y = m * gain[i] * keepWet[i] + x[i][c] * bypassFade[i];
            if (!std::isfinite(y))
            {
                nonFiniteSeen = true;
                y = 0.0f;
            }
            channelData[c][offset + i] = y;
            energy += y * y;
        }
    }
    outputEnergy = energy;
}

void GuitarEngine::process(float* const* channelData, int numChannels, int numSamples,
                           const EngineParams& params, EngineMeters& meters)
{
    if (numSamples < 1 || numChannels < 1)
        return;
    numChannels = std::min(numChannels, 2);

    if (params.bypass && mixSmooth.bypassFade >= 0.9999f)
    {
        mixSmooth.bypassFade = 1.0f;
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

    cleanup.beginBlock();
    leveler.beginBlock();
    studioQuality.beginBlock();
    inputEnergy = 0.0f;
    outputEnergy = 0.0f;

    // NaN and anything below the parameter's range fall to its floor.
    constexpr float floorDb = parameterInfo(Parameter::output).minimum;
    constexpr float ceilingDb = parameterInfo(Parameter::output).maximum;
    const float outputGain = params.outputGainDb >= floorDb
                                 ? dbToGain(std::min(params.outputGainDb, ceilingDb))
                                 : dbToGain(floorDb);
    mixTarget.outputGain = outputGain * voicingTrim;
    mixTarget.reverbMix = clamp01(params.reverbMix);
    mixTarget.delayMix = clamp01(params.delayMix);
    mixTarget.reverbSwitch = params.reverbOn ? 1.0f : 0.0f;
    mixTarget.delaySwitch = params.delayOn ? 1.0f : 0.0f;
    mixTarget.bypassFade = params.bypass ? 1.0f : 0.0f;
    lastParams = params;

    // Between two control ticks every control-rate value is fixed, so the samples up to the
    // next tick run as one slice, stage after stage; the tick grid runs on across blocks.
    for (int n = 0; n < numSamples;)
    {
        if (controlCountdown <= 0)
        {
            controlTick(numChannels);
            controlCountdown = kSliceLength;
        }
        const int length = std::min(controlCountdown, numSamples - n);
        controlCountdown -= length;
        // One width per instance of the slice: each stage's choice between its mono and stereo
        // run is settled when the frame is compiled, and each width's loops get the registers
        // to themselves.
        if (numChannels == 2)
            processSlice<2>(channelData, n, length);
        else
            processSlice<1>(channelData, n, length);
        n += length;
    }

    if (nonFiniteSeen)
        reset();

    const float count = static_cast<float>(numSamples) * static_cast<float>(numChannels);
    meters.inputLevelDb = levelDb(inputEnergy, count);
    meters.outputLevelDb = levelDb(outputEnergy, count);
    meters.gainReductionDb = leveler.blockMaxReductionDb();
    meters.cleanReductionDb = cleanup.cleanReductionDb(numChannels);
    meters.harmonicsLevel = clamp01(studioQuality.blockMaxHarmonicsLevel(numChannels));
}

} // namespace cdv
