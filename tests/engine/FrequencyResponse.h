#pragma once

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace cdvtest
{

using Complex = std::complex<double>;

inline double toDb(double linear)
{
    return 20.0 * std::log10(linear);
}

// Amplitude of the component at `freq` in x[from, to), by a Hann-windowed projection (the
// window keeps other tones and the image frequency out of the estimate).
inline double toneAmplitude(const std::vector<float>& x, double freq, double fs, size_t from,
                            size_t to)
{
    const double pi = 3.14159265358979323846;
    const double n = static_cast<double>(to - from);
    Complex acc = 0.0;
    double weight = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double t = static_cast<double>(i - from);
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * t / n);
        const double phase = 2.0 * pi * freq * static_cast<double>(i) / fs;
        acc += w * static_cast<double>(x[i]) * Complex(std::cos(phase), -std::sin(phase));
        weight += w;
    }
    return 2.0 * std::abs(acc) / weight;
}

// Steady-state gain of a per-sample process at `freq`: a unit sine is run for `seconds`,
// the first half is left for the filter to settle, the second half is measured.
inline double measureGain(const std::function<float(float)>& process, double freq, double fs,
                          double seconds = 0.5)
{
    const double pi = 3.14159265358979323846;
    const size_t n = static_cast<size_t>(seconds * fs);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] =
            process(static_cast<float>(std::sin(2.0 * pi * freq * static_cast<double>(i) / fs)));
    return toneAmplitude(out, freq, fs, n / 2, n);
}

// Analytic responses of the primitives at angular frequency w = 2 pi f / fs.
struct SvfResponse
{
    Complex low, band, high;
};

// The trapezoidal state-variable filter is the bilinear image of the analog one, with its
// warped gain g standing for the cutoff.
inline SvfResponse svfResponse(double g, double k, double w)
{
    const Complex s = Complex(0.0, std::tan(0.5 * w)) / g;
    const Complex den = s * s + k * s + 1.0;
    return {1.0 / den, s / den, s * s / den};
}

inline Complex onePoleResponse(double c, double w)
{
    return c / (1.0 - (1.0 - c) * std::exp(Complex(0.0, -w)));
}

} // namespace cdvtest
