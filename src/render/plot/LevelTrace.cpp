/*
 * Accumulates a level trace. add() folds each sample frame into fixed-length windows and into
 * whole-length totals. pad() extends the windows with silent frames that count only towards the
 * window averages. The dB readers sum ranges of windows. Windows are cut by the running sample
 * count, so one window can span several add() or pad() calls, and the last window may be partial.
 */
#include "LevelTrace.h"

#include <algorithm>
#include <cmath>

namespace cdvrender
{

// The window is at least one sample; e.g. 48000 Hz × 0.01 s gives 480 samples.
LevelTrace::LevelTrace(double sampleRate, double seconds)
    : rate(sampleRate),
      windowLength(std::max(1, static_cast<int>(std::lround(sampleRate * seconds))))
{
}

void LevelTrace::add(const float* const* channelData, int numChannels, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // A new window opens whenever the running sample count reaches a multiple of windowLength,
        // wherever the block boundaries fall.
        if (samples % windowLength == 0)
        {
            windowSquares.push_back(0.0);
            windowCounts.push_back(0);
            windowPeak.push_back(0.0f);
        }
        double s = 0.0;
        float p = 0.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            const float x = channelData[c][i];
            s += static_cast<double>(x) * x;
            p = std::max(p, std::fabs(x));
        }
        windowSquares.back() += s;
        windowCounts.back() += numChannels;
        windowPeak.back() = std::max(windowPeak.back(), p);
        squares += s;
        values += numChannels;
        peak = std::max(peak, p);
        ++samples;
    }
}

void LevelTrace::pad(int numChannels, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (samples % windowLength == 0)
        {
            windowSquares.push_back(0.0);
            windowCounts.push_back(0);
            windowPeak.push_back(0.0f);
        }
        // Only the count grows, so padded windows average in zeros while the whole-length totals
        // stay unchanged.
        windowCounts.back() += numChannels;
        ++samples;
    }
}

float LevelTrace::toDb(double linear)
{
    // Clamped at 1e-9, so silence and empty ranges read −180 dB rather than −inf.
    return static_cast<float>(20.0 * std::log10(std::max(linear, 1e-9)));
}

float LevelTrace::rmsDb(int firstWindow, int lastWindow) const
{
    double s = 0.0;
    long count = 0;
    // The range is clipped to the windows that exist; an empty result reads −180 dB.
    for (int w = std::max(0, firstWindow); w < std::min(lastWindow, numWindows()); ++w)
    {
        s += windowSquares[static_cast<size_t>(w)];
        count += windowCounts[static_cast<size_t>(w)];
    }
    return toDb(count > 0 ? std::sqrt(s / static_cast<double>(count)) : 0.0);
}

float LevelTrace::peakDb(int firstWindow, int lastWindow) const
{
    float p = 0.0f;
    for (int w = std::max(0, firstWindow); w < std::min(lastWindow, numWindows()); ++w)
        p = std::max(p, windowPeak[static_cast<size_t>(w)]);
    return toDb(p);
}

float LevelTrace::totalRmsDb() const
{
    return toDb(values > 0 ? std::sqrt(squares / static_cast<double>(values)) : 0.0);
}

float LevelTrace::totalPeakDb() const
{
    return toDb(peak);
}

} // namespace cdvrender
