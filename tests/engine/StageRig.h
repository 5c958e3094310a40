#pragma once

#include "engine/ControlContext.h"
#include "engine/FilterPrimitives.h"
#include "engine/Voicings.h"

#include <cmath>
#include <vector>

namespace cdvtest
{

// A voicing row and the control context a stage sees at its ticks, for driving one stage
// directly without the rest of the chain.
struct StageRig
{
    explicit StageRig(const cdv::VoicingRow& r, float sampleRate = 48000.0f)
        : fs(sampleRate), row(r)
    {
    }

    cdv::ControlContext context() const
    {
        cdv::ControlContext ctx;
        ctx.fs = fs;
        ctx.dt = cdv::kSliceLength / fs;
        ctx.voicing = &row;
        ctx.quality = quality;
        ctx.aggression = aggression;
        ctx.leveler = leveler;
        ctx.numChannels = 2;
        ctx.sampleSmoothCoef = cdv::rampCoef(cdv::kGainSmoothSeconds, fs);
        return ctx;
    }

    // True on the samples where the frame runs a control tick.
    bool tickDue() { return (sampleCount++ % cdv::kSliceLength) == 0; }

    float fs;
    cdv::VoicingRow row;
    float quality = 0.0f;
    float aggression = 0.0f;
    float leveler = 0.0f;
    long sampleCount = 0;
};

// One sample of both channels through a stage's slice call.
template <typename Stage>
cdv::StereoSample runSample(Stage& stage, cdv::StereoSample x, int numChannels = 2)
{
    cdv::StereoSample out = cdv::splat(0.0f);
    stage.processSlice({&x, &out, 1, numChannels});
    return out;
}

// Plucked notes: a tone with instant onset and an exponential decay, one per onset time.
inline std::vector<float> plucks(const std::vector<float>& onsetsSeconds, float seconds, float fs,
                                 float freq = 196.0f, float amp = 0.5f, float decaySeconds = 0.02f)
{
    std::vector<float> out(static_cast<size_t>(seconds * fs), 0.0f);
    for (float onset : onsetsSeconds)
    {
        const size_t start = static_cast<size_t>(onset * fs);
        for (size_t n = start; n < out.size(); ++n)
        {
            const float t = static_cast<float>(n - start) / fs;
            out[n] += amp * std::exp(-t / decaySeconds) * std::sin(6.283185307f * freq * t + 0.3f);
        }
    }
    return out;
}

// Amplitude of the component at an integer frequency, by correlation over the last second
// (a whole number of cycles); the signal should be longer than that to let filters settle.
inline double toneAmplitude(const std::vector<float>& x, float freq, float fs)
{
    const size_t len = static_cast<size_t>(fs);
    const size_t from = x.size() - len;
    double re = 0.0, im = 0.0;
    for (size_t n = from; n < x.size(); ++n)
    {
        const double ph = 6.283185307179586 * freq * static_cast<double>(n) / fs;
        re += x[n] * std::cos(ph);
        im += x[n] * std::sin(ph);
    }
    return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(len);
}

} // namespace cdvtest
