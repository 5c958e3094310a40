#pragma once

#include <cmath>

// The four filter primitives every stage is built from, and the helpers that turn
// frequencies and time constants into their coefficients. Coefficient helpers call
// transcendental functions and belong to prepare, updateCoefficients and control ticks;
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
    return std::tan(kPi * fc / fs);
}

// Same warp with only the upper clamp, for filters whose frequency is fixed by design.
inline float prewarpUnclamped(float f, float fs)
{
    return std::tan(kPi * nyquistClamp(f, fs) / fs);
}

// One-pole low-pass coefficient, tuned no lower than 1 Hz.
inline float onePole(float f, float fs)
{
    const float fc = f < 1.0f ? 1.0f : nyquistClamp(f, fs);
    return 1.0f - std::exp(-kTwoPi * fc / fs);
}

// One-pole coefficient with only the upper clamp.
inline float onePoleUnclamped(float f, float fs)
{
    return 1.0f - std::exp(-kTwoPi * nyquistClamp(f, fs) / fs);
}

// Per-sample decay factor of a follower with time constant `seconds`.
inline float timeCoef(float seconds, float fs)
{
    const float samples = fs * seconds;
    return std::exp(-1.0f / (samples > 1e-4f ? samples : 1e-4f));
}

// Per-sample step of a smoother with time constant `seconds`.
inline float rampCoef(float seconds, float fs)
{
    return 1.0f - timeCoef(seconds, fs);
}

// The three outputs of one state-variable filter step.
struct SvfOutputs
{
    float low;
    float band;
    float high;
};

// Topology-preserving trapezoidal state-variable filter. k is the damping 1/Q.
struct Svf
{
    float g = 0.0f;
    float k = 1.4142135f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float ic1 = 0.0f;
    float ic2 = 0.0f;
    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;

    void setCoefficients(float warpedG, float damping)
    {
        g = warpedG;
        k = damping;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    // Tunes to f with the usual 10 Hz floor and 0.45 fs ceiling.
    void tune(float f, float damping, float fs) { setCoefficients(prewarp(f, fs), damping); }

    void clear()
    {
        ic1 = ic2 = 0.0f;
        low = band = high = 0.0f;
    }

    // One sample; only the integrator states are kept, so the audio path stores nothing it
    // does not read again. Outputs the caller leaves unused cost nothing.
    SvfOutputs step(float x)
    {
        const float u = x - ic2;
        const float b = a1 * ic1 + a2 * u;
        const float l = ic2 + a2 * ic1 + a3 * u;
        ic1 = 2.0f * b - ic1;
        ic2 = 2.0f * l - ic2;
        return {l, b, x - k * b - l};
    }

    // One sample, keeping the outputs in low, band and high.
    void process(float x)
    {
        const SvfOutputs o = step(x);
        low = o.low;
        band = o.band;
        high = o.high;
    }

    // Band-pass normalised to unity gain at the centre.
    float normBand() const { return k * band; }
    float normBand(const SvfOutputs& o) const { return k * o.band; }

    // Bell (or notch, gain 0) around the centre: x + (gain - 1) k band.
    float bell(float x, float gain) { return x + (gain - 1.0f) * k * step(x).band; }
};

// One step of the one-pole low-pass on a bare state: s += c (x - s). Returns the new state.
inline float onePoleStep(float& state, float coef, float x)
{
    state += coef * (x - state);
    return state;
}

// One-pole low-pass s += c (x - s); also the base of the one-pole shelves.
struct OnePoleLowPass
{
    float c = 1.0f;
    float s = 0.0f;

    float process(float x) { return onePoleStep(s, c, x); }
    float lowShelf(float x, float gain)
    {
        process(x);
        return x + (gain - 1.0f) * s;
    }
    float highShelf(float x, float gain)
    {
        process(x);
        return x + (gain - 1.0f) * (x - s);
    }
    void clear() { s = 0.0f; }
};

// One step of a peak follower whose value is held elsewhere (a stage that hands its envelope
// on to the next stage keeps a bare float).
// The factors are held as {release, attack} and picked by whether the input rises above the
// value: an indexed load instead of a branch or a masked select on every sample.
inline float followEnvelope(float& value, float rectified, const float* releaseAttack)
{
    const float c = releaseAttack[rectified > value ? 1 : 0];
    value = rectified + c * (value - rectified);
    return value;
}

// Peak follower on a rectified input with separate attack and release factors.
struct EnvelopeFollower
{
    float releaseAttack[2] = {0.0f, 0.0f};
    float value = 0.0f;

    void setTimes(float attackSeconds, float releaseSeconds, float fs)
    {
        releaseAttack[0] = timeCoef(releaseSeconds, fs);
        releaseAttack[1] = timeCoef(attackSeconds, fs);
    }

    float attack() const { return releaseAttack[1]; }
    float release() const { return releaseAttack[0]; }
    float process(float rectified) { return followEnvelope(value, rectified, releaseAttack); }
    void clear() { value = 0.0f; }
};

// First-order all-pass y = a x + s; s = x - a y.
struct FirstOrderAllPass
{
    float a = 0.0f;
    float s = 0.0f;

    void tune(float f, float fs)
    {
        const float t = std::tan(kPi * nyquistClamp(f, fs) / fs);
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
