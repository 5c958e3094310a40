#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace cdvrender
{

// Long-term average power spectrum of a signal fed block by block: Hann-windowed frames
// with half overlap, the power averaged over frames and channels. A full-scale sine reads
// 0 dB at its frequency.
class SpectrumAverage
{
public:
    static constexpr int kFrameOrder = 13;
    static constexpr int kFrameSize = 1 << kFrameOrder;

    SpectrumAverage(int channels, double sampleRate);

    void add(const float* const* channelData, int numSamples);

    // Frequencies of the bins and their average level in dB, from 0 Hz to half the rate;
    // the last partial frame is zero-padded.
    void finish();
    const std::vector<float>& levelsDb() const { return levels; }
    double binFrequency(int bin) const { return bin * rate / kFrameSize; }
    int numBins() const { return kFrameSize / 2 + 1; }

private:
    void analyseFrame();

    int numChannels;
    double rate;
    juce::dsp::FFT fft{kFrameOrder};
    std::vector<float> window;
    std::vector<std::vector<float>> pending;
    int pendingCount = 0;
    bool pendingHasNew = false;
    std::vector<double> powerSum;
    long frames = 0;
    std::vector<float> levels;
    std::vector<float> scratch; // one frame in, its spectrum out: room for 2 x the frame size
};

} // namespace cdvrender
