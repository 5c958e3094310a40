#pragma once

#include <cstdint>
#include <vector>

namespace cdvrender
{

// Level of a signal over time in short windows (sum of squares and peak over all
// channels), plus its whole-length RMS and peak.
class LevelTrace
{
public:
    LevelTrace(double sampleRate, double windowSeconds = 0.01);

    void add(const float* const* channelData, int numChannels, int numSamples);
    // Silence after the signal (an input's while its tail renders): drawn, so that the trace
    // lines up with another, but outside the signal's whole-length RMS and peak.
    void pad(int numChannels, int numSamples);

    double windowSeconds() const { return static_cast<double>(windowLength) / rate; }
    int numWindows() const { return static_cast<int>(windowPeak.size()); }

    // RMS and peak of samples [firstWindow, lastWindow) in dBFS, for drawing.
    float rmsDb(int firstWindow, int lastWindow) const;
    float peakDb(int firstWindow, int lastWindow) const;

    // Over what was added, not padded.
    float totalRmsDb() const;
    float totalPeakDb() const;
    float totalPeak() const { return peak; }
    std::int64_t numSamples() const { return samples; }

    static float toDb(double linear);

private:
    double rate;
    int windowLength;
    std::vector<double> windowSquares; // summed over channels
    std::vector<int> windowCounts;     // samples times channels
    std::vector<float> windowPeak;
    double squares = 0.0;
    std::int64_t values = 0;
    std::int64_t samples = 0;
    float peak = 0.0f;
};

} // namespace cdvrender
