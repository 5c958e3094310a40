/*
 * Wraps one libebur128 measurement. The constructor opens it in the modes Measures asks for, add
 * interleaves planar blocks and feeds them in, and figures reads the results. Any failure to open,
 * set up or feed the measurement drops the state; after that, add does nothing and figures reads
 * NaN.
 */
#include "LoudnessMeter.h"

#include "engine/Decibels.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace cdvrender
{

struct LoudnessMeter::Library
{
    ebur128_state* measurement = nullptr;
};

void LoudnessMeter::Release::operator()(Library* library) const
{
    if (library->measurement != nullptr)
        ebur128_destroy(&library->measurement);
    delete library;
}

LoudnessMeter::LoudnessMeter(int channels, double sampleRate, Measures what)
    : numChannels(channels), measures(what)
{
    if (channels <= 0 || !(sampleRate > 0.0))
        return;
    auto* measurement = ebur128_init(
        static_cast<unsigned>(channels), static_cast<unsigned long>(std::lround(sampleRate)),
        measures == Measures::everything
            ? EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK
            : EBUR128_MODE_I);
    if (measurement == nullptr)
        return;
    state.reset(new Library{measurement});
    // A mono meter counts its one channel as dual mono. If the library refuses that, the whole
    // measurement is dropped rather than measured as a single speaker.
    if (channels == 1 && ebur128_set_channel(measurement, 0, EBUR128_DUAL_MONO) != EBUR128_SUCCESS)
        state.reset();
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const float* const* channelData, int numSamples)
{
    if (!state || numSamples <= 0)
        return;
    const auto frames = static_cast<size_t>(numSamples);
    const auto channels = static_cast<size_t>(numChannels);
    // The interleave buffer only grows, so blocks of equal or smaller size reuse it.
    interleaved.resize(std::max(interleaved.size(), frames * channels));
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i)
            interleaved[i * channels + c] = channelData[c][i];
    // A measurement that missed some of the signal would be wrong, so it is dropped.
    if (ebur128_add_frames_float(state->measurement, interleaved.data(), frames) != EBUR128_SUCCESS)
        state.reset();
}

LoudnessFigures LoudnessMeter::figures() const
{
    constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
    LoudnessFigures result{unknown, unknown, unknown};
    if (!state)
        return result;
    auto* measurement = state->measurement;

    double integrated = 0.0, range = 0.0;
    if (ebur128_loudness_global(measurement, &integrated) != EBUR128_SUCCESS)
        return result;
    result.integratedLufs = integrated;
    if (measures == Measures::integratedOnly)
        return result;
    if (ebur128_loudness_range(measurement, &range) != EBUR128_SUCCESS)
        return result;

    double highest = 0.0;
    for (unsigned c = 0; c < static_cast<unsigned>(numChannels); ++c)
    {
        double peak = 0.0;
        // If any channel's true peak fails, the result keeps its integrated figure but range and
        // peak stay NaN, because the range is stored only after every peak succeeded.
        if (ebur128_true_peak(measurement, c, &peak) != EBUR128_SUCCESS)
            return result;
        highest = std::max(highest, peak);
    }

    result.rangeLu = range;
    // A highest true peak of exactly 0 means silence and reads minus infinity instead of a dB
    // figure.
    result.truePeakDb = highest > 0.0 ? cdv::gainToDb(static_cast<float>(highest))
                                      : -std::numeric_limits<double>::infinity();
    return result;
}

} // namespace cdvrender
