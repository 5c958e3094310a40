#pragma once

#include "PortableMath.h"
#include "StereoSample.h"

#include <cmath>

// The four filter primitives every stage is built from, and the helpers that turn
// frequencies and time constants into their coefficients. Coefficient helpers call
// transcendental functions and belong to prepare, setVoicing and control ticks;
// the per-sample members are multiply-adds only.
namespace cdv
{

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 6.28318530717958647692f;

// Upper frequency limit of every filter: 0.45 x fs.
inline float nyquistClamp(float f, float fs)
{
    const float top = 0.45f * fs;
    return f < top ? f : top;
}

// Frequency warp of the state-variable filter, tuned no lower than 10 Hz.
inline float prewarp(float f, float fs)
{
    const float fc = f < 10.0f ? 10.0f : nyquistClamp(f, fs);
    return portable::tan(kPi * fc / fs);
}

// Same warp with only the upper clamp, for filters whose frequency is fixed by design.
inline float prewarpUnclamped(float f, float fs)
{
    return portable::tan(kPi * nyquistClamp(f, fs) / fs);
}

// One-pole low-pass coefficient, tuned no lower than 1 Hz.
inline float onePole(float f, float fs)
{
    const float fc = f < 1.0f ? 1.0f : nyquistClamp(f, fs);
    return 1.0f - portable::exp(-kTwoPi * fc / fs);
}

// One-pole coefficient with only the upper clamp.
inline float onePoleUnclamped(float f, float fs)
{
    return 1.0f - portable::exp(-kTwoPi * nyquistClamp(f, fs) / fs);
}

// Per-sample decay factor of a follower with time constant `seconds`.
inline float timeCoef(float seconds, float fs)
{
    const float samples = fs * seconds;
    return portable::exp(-1.0f / (samples > 1e-4f ? samples : 1e-4f));
}

// Per-sample step of a smoother with time constant `seconds`.
inline float rampCoef(float seconds, float fs)
{
    return 1.0f - timeCoef(seconds, fs);
}

// The three outputs of one state-variable filter step.
template <typename T> struct SvfOutputsOf
{
    T low;
    T band;
    T high;
};

// Topology-preserving trapezoidal state-variable filter. k is the damping 1/Q. T is float for
// one channel or StereoSample for both channels side by side (same coefficients in each lane).
template <typename T> struct SvfOf
{
    T g = T{} + 0.0f;
    T k = T{} + 1.4142135f;
    T a1 = T{} + 0.0f;
    T a2 = T{} + 0.0f;
    T a3 = T{} + 0.0f;
    T ic1 = T{} + 0.0f;
    T ic2 = T{} + 0.0f;
    T low = T{} + 0.0f;
    T band = T{} + 0.0f;
    T high = T{} + 0.0f;

    void setCoefficients(float warpedG, float damping)
    {
        const float a1f = 1.0f / (1.0f + warpedG * (warpedG + damping));
        const float a2f = warpedG * a1f;
        g = T{} + warpedG;
        k = T{} + damping;
        a1 = T{} + a1f;
        a2 = T{} + a2f;
        a3 = T{} + warpedG * a2f;
    }

    // Tunes to f with the usual 10 Hz floor and 0.45 fs ceiling.
    void tune(float f, float damping, float fs) { setCoefficients(prewarp(f, fs), damping); }

    // Coefficients of one lane alone, for a vector whose lanes are different filters.
    void setLaneCoefficients(int lane, float warpedG, float damping)
    {
        const float a1f = 1.0f / (1.0f + warpedG * (warpedG + damping));
        const float a2f = warpedG * a1f;
        g[lane] = warpedG;
        k[lane] = damping;
        a1[lane] = a1f;
        a2[lane] = a2f;
        a3[lane] = warpedG * a2f;
    }

    void clear()
    {
        ic1 = ic2 = T{} + 0.0f;
        low = band = high = T{} + 0.0f;
    }

    // One sample; only the integrator states are kept, so the audio path stores nothing it
    // does not read again. Outputs the caller leaves unused cost nothing.
    SvfOutputsOf<T> step(T x)
    {
        const T u = x - ic2;
        const T b = a1 * ic1 + a2 * u;
        const T l = ic2 + a2 * ic1 + a3 * u;
        ic1 = 2.0f * b - ic1;
        ic2 = 2.0f * l - ic2;
        return {l, b, x - k * b - l};
    }

    // One sample, keeping the outputs in low, band and high.
    void process(T x)
    {
        const SvfOutputsOf<T> o = step(x);
        low = o.low;
        band = o.band;
        high = o.high;
    }

    // Band-pass normalised to unity gain at the centre.
    T normBand() const { return k * band; }
    T normBand(const SvfOutputsOf<T>& o) const { return k * o.band; }

    // Bell (or notch, gain 0) around the centre: x + (gain - 1) k band.
    T bell(T x, float gain) { return x + (gain - 1.0f) * k * step(x).band; }
};

using SvfOutputs = SvfOutputsOf<float>;
using Svf = SvfOf<float>;
using StereoSvf = SvfOf<StereoSample>;

// One lane of a vector of filters as a filter of its own (a channel run alone), and its states
// put back into the lane.
inline Svf laneOf(const StereoSvf& f, int lane)
{
    Svf one;
    one.g = f.g[lane];
    one.k = f.k[lane];
    one.a1 = f.a1[lane];
    one.a2 = f.a2[lane];
    one.a3 = f.a3[lane];
    one.ic1 = f.ic1[lane];
    one.ic2 = f.ic2[lane];
    return one;
}

inline void storeLane(StereoSvf& f, int lane, const Svf& one)
{
    f.ic1[lane] = one.ic1;
    f.ic2[lane] = one.ic2;
}

// One step of filters run as a pipeline across the lanes (lane i works on sample t - lag[i] of a
// slice of n; by default lane i lags i samples): while the pipeline fills or empties, a lane that
// holds no sample of the slice keeps its state, so the next slice starts where the slice's last
// sample left it. kFull: every lane holds a sample, nothing to keep.
template <bool kFull>
inline SvfOutputsOf<StereoSample> stepPipelined(StereoSvf& f, StereoSample x, int t, int n,
                                                StereoMask lag = StereoMask{0, 1, 2, 3})
{
    if constexpr (kFull)
        return f.step(x);
    const StereoSample ic1 = f.ic1;
    const StereoSample ic2 = f.ic2;
    const SvfOutputsOf<StereoSample> o = f.step(x);
    const StereoMask sample = t - lag;
    const StereoMask holds = (sample >= 0) & (sample < n);
    f.ic1 = pick(holds, f.ic1, ic1);
    f.ic2 = pick(holds, f.ic2, ic2);
    return o;
}

// One step of the one-pole low-pass on a bare state: s += c (x - s). Returns the new state.
template <typename T, typename C> T onePoleStep(T& state, C coef, T x)
{
    state += coef * (x - state);
    return state;
}

// One-pole low-pass s += c (x - s); also the base of the one-pole shelves.
template <typename T> struct OnePoleOf
{
    T c = T{} + 1.0f;
    T s = T{} + 0.0f;

    void setCoefficient(float coef) { c = T{} + coef; }
    T process(T x) { return onePoleStep(s, c, x); }
    T lowShelf(T x, float gain)
    {
        process(x);
        return x + (gain - 1.0f) * s;
    }
    T highShelf(T x, float gain)
    {
        process(x);
        return x + (gain - 1.0f) * (x - s);
    }
    void clear() { s = T{} + 0.0f; }
};

using OnePoleLowPass = OnePoleOf<float>;
using StereoOnePole = OnePoleOf<StereoSample>;

// One step of a peak follower whose value is held elsewhere (a stage that hands its envelope
// on to the next stage keeps a bare value).
// The factors are held as {release, attack} and picked by whether the input rises above the
// value: on one channel an indexed load instead of a branch or a masked select on every
// sample; on both channels a lane-wise select.
inline float followEnvelope(float& value, float rectified, const float* releaseAttack)
{
    const float c = releaseAttack[rectified > value ? 1 : 0];
    value = rectified + c * (value - rectified);
    return value;
}

inline StereoSample followEnvelope(StereoSample& value, StereoSample rectified,
                                   const StereoSample* releaseAttack)
{
    const StereoSample c = pick(rectified > value, releaseAttack[1], releaseAttack[0]);
    value = rectified + c * (value - rectified);
    return value;
}

// Peak follower on a rectified input with separate attack and release factors.
template <typename T> struct EnvelopeFollowerOf
{
    T releaseAttack[2] = {T{} + 0.0f, T{} + 0.0f};
    T value = T{} + 0.0f;

    void setTimes(float attackSeconds, float releaseSeconds, float fs)
    {
        releaseAttack[0] = T{} + timeCoef(releaseSeconds, fs);
        releaseAttack[1] = T{} + timeCoef(attackSeconds, fs);
    }

    // Times of one lane alone, for a vector whose lanes are different followers.
    void setLaneTimes(int lane, float attackSeconds, float releaseSeconds, float fs)
    {
        releaseAttack[0][lane] = timeCoef(releaseSeconds, fs);
        releaseAttack[1][lane] = timeCoef(attackSeconds, fs);
    }

    T attack() const { return releaseAttack[1]; }
    T release() const { return releaseAttack[0]; }
    T process(T rectified) { return followEnvelope(value, rectified, releaseAttack); }
    void clear() { value = T{} + 0.0f; }
};

using EnvelopeFollower = EnvelopeFollowerOf<float>;
using StereoEnvelope = EnvelopeFollowerOf<StereoSample>;

// First-order all-pass y = a x + s; s = x - a y.
struct FirstOrderAllPass
{
    float a = 0.0f;
    float s = 0.0f;

    void tune(float f, float fs)
    {
        const float t = portable::tan(kPi * nyquistClamp(f, fs) / fs);
        a = (t - 1.0f) / (t + 1.0f);
    }

    float process(float x)
    {
        const float y = a * x + s;
        s = x - a * y;
        return y;
    }
    void clear() { s = 0.0f; }
};

} // namespace cdv
