#pragma once

#include "ControlContext.h"
#include "FilterPrimitives.h"

#include <algorithm>
#include <cmath>

namespace cdv
{

// Pitch-peak tamer: four dynamic cuts at the voicing's resonances. A band is dipped only
// while it rings out above the rest of the spectrum.
class PitchPeakTamer
{
public:
    static constexpr int kBands = 4;

    // What the stage remembers. The four bands of a channel sit side by side in one vector
    // (lane i is band i), one such vector per channel; the reference follower keeps the channels
    // side by side.
    struct State
    {
        StereoSvf bands[2];
        StereoEnvelope bandLevels[2];
        StereoEnvelope fullEnv;
    };

    // Fixed coefficients for the sample rate (both channels).
    void prepare(float fs);
    // Engine-wide and per-channel reset values.
    void reset();
    // Voicing-dependent coefficients; touches no filter state.
    void setVoicing(const VoicingRow& voicing);
    // Control-rate values, once per slice.
    void controlTick(const ControlContext& ctx);

    // Read-only view for tests and tools.
    const State& getState() const { return state; }

    float strength() const { return amount; }

    // Whether the stage does anything at the current control values.
    bool active() const { return amount > 1e-4f; }

    // The slice, in place when out is in.
    //
    // The bands are a cascade: each cuts what the one before left. They run as a pipeline
    // across the lanes: at step t band i works on sample t - i, so the four bands of a step are
    // independent and go through one vector; each band still meets every sample in order, after
    // the band before it, with the arithmetic of the plain cascade. The pipeline fills and
    // empties within the slice, so nothing is delayed.
    void processSlice(const StageSlice& s)
    {
        StereoSample* v = s.out;
        const int n = s.length;
        if (s.in != v)
            std::copy(s.in, s.in + n, v);
        State& ch = state;
        if (!active() || n <= 0)
            return;
        // The reference of every sample: the full-band level, both channels at once.
        StereoSample reference[kSliceLength];
        for (int i = 0; i < n; ++i)
            reference[i] = 0.45f * ch.fullEnv.process(magnitude(v[i])) + 1e-6f;

        const int channels = s.numChannels > 1 ? 2 : 1;
        constexpr int last = kBands - 1;
        for (int c = 0; c < channels; ++c)
        {
            Pipeline pipe;
            StereoSvf& bands = ch.bands[c];
            StereoEnvelope& levels = ch.bandLevels[c];
            // While the pipeline fills or empties: band i holds a sample at step t when
            // 0 <= t - i < n.
            const auto partial = [&](int t)
            {
                const StereoMask sample = StereoMask{t, t - 1, t - 2, t - 3};
                const StereoMask holding = (sample >= 0) & (sample < n);
                const float x = t < n ? v[t][c] : 0.0f;
                const float ref = t < n ? reference[t][c] : 1.0f;
                const float y = pipe.maskedStep(bands, levels, x, ref, amount, holding);
                if (t >= last)
                    v[t - last][c] = y;
            };
            int t = 0;
            for (; t < last; ++t)
                partial(t);
            for (; t < n; ++t)
                v[t - last][c] = pipe.step(bands, levels, v[t][c], reference[t][c], amount);
            for (; t < n + last; ++t)
                partial(t);
        }
    }

private:
    // The samples in flight between the bands of one channel.
    struct Pipeline
    {
        StereoSample out = splat(0.0f);       // lane i: what band i left of its last sample
        StereoSample reference = splat(1.0f); // lane i: the reference of band i's sample

        // Every band holds a sample; returns the last band's output.
        float step(StereoSvf& bands, StereoEnvelope& levels, float x, float ref, float depth)
        {
            const StereoSample in = shiftLanesUp(out, x);
            reference = shiftLanesUp(reference, ref);
            const StereoSample b = bands.normBand(bands.step(in));
            const StereoSample level = levels.process(magnitude(b));
            const StereoSample cut =
                clampTo(depth * (level / reference - 1.0f), splat(0.0f), splat(0.7f));
            out = in - cut * b;
            return out[kBands - 1];
        }

        // The same while the pipeline fills or empties: bands without a sample keep their state.
        float maskedStep(StereoSvf& bands, StereoEnvelope& levels, float x, float ref, float depth,
                         StereoMask holding)
        {
            const StereoSample ic1 = bands.ic1;
            const StereoSample ic2 = bands.ic2;
            const StereoSample level = levels.value;
            const float y = step(bands, levels, x, ref, depth);
            bands.ic1 = pick(holding, bands.ic1, ic1);
            bands.ic2 = pick(holding, bands.ic2, ic2);
            levels.value = pick(holding, levels.value, level);
            return y;
        }
    };

    State state;
    float fs = 48000.0f;
    float amount = 0.0f;
};

} // namespace cdv
