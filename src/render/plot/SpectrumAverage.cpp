#include "SpectrumAverage.h"

#include <algorithm>
#include <cmath>

namespace cdvrender
{

SpectrumAverage::SpectrumAverage(int channels, double sampleRate)
    : numChannels(channels), rate(sampleRate)
{
    // The periodic Hann window, as averaged spectra want: the framework's symmetric one over
    // one point more, without its last point (in double, as the frames are weighted in float).
    std::vector<double> hann(kFrameSize + 1);
    juce::dsp::WindowingFunction<double>::fillWindowingTables(
        hann.data(), hann.size(), juce::dsp::WindowingFunction<double>::hann, false);
    window.resize(kFrameSize);
    std::transform(hann.begin(), hann.end() - 1, window.begin(),
                   [](double w) { return static_cast<float>(w); });
    pending.assign(static_cast<size_t>(channels), std::vector<float>(kFrameSize, 0.0f));
    powerSum.assign(static_cast<size_t>(numBins()), 0.0);
    scratch.resize(2 * kFrameSize);
}

void SpectrumAverage::add(const float* const* channelData, int numSamples)
{
    int done = 0;
    while (done < numSamples)
    {
        const int take = std::min(numSamples - done, kFrameSize - pendingCount);
        for (int c = 0; c < numChannels; ++c)
            std::copy(channelData[c] + done, channelData[c] + done + take,
                      pending[static_cast<size_t>(c)].begin() + pendingCount);
        pendingCount += take;
        pendingHasNew = true;
        done += take;
        if (pendingCount == kFrameSize)
        {
            analyseFrame();
            // Keep the second half: frames overlap by half.
            for (auto& p : pending)
                std::copy(p.begin() + kFrameSize / 2, p.end(), p.begin());
            pendingCount = kFrameSize / 2;
            pendingHasNew = false;
        }
    }
}

void SpectrumAverage::analyseFrame()
{
    for (const auto& channel : pending)
    {
        for (int i = 0; i < kFrameSize; ++i)
            scratch[static_cast<size_t>(i)] =
                i < pendingCount ? channel[static_cast<size_t>(i)] * window[static_cast<size_t>(i)]
                                 : 0.0f;
        // Bins 0 to N/2 come back as interleaved real and imaginary parts, unscaled.
        fft.performRealOnlyForwardTransform(scratch.data(), true);
        for (size_t b = 0; b < static_cast<size_t>(numBins()); ++b)
        {
            const double re = scratch[2 * b], im = scratch[2 * b + 1];
            powerSum[b] += re * re + im * im;
        }
        ++frames;
    }
}

void SpectrumAverage::finish()
{
    if (pendingHasNew || frames == 0)
        analyseFrame();
    // A full-scale sine gives a bin magnitude of (sum of the window) / 2 = N / 4.
    const double reference = (kFrameSize / 4.0) * (kFrameSize / 4.0);
    levels.resize(static_cast<size_t>(numBins()));
    for (int b = 0; b < numBins(); ++b)
    {
        const double power = powerSum[static_cast<size_t>(b)] /
                             static_cast<double>(std::max(1L, frames)) / reference;
        levels[static_cast<size_t>(b)] = static_cast<float>(10.0 * std::log10(power + 1e-20));
    }
}

} // namespace cdvrender
