#pragma once

#include "Failure.h"
#include "RenderAnalysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class CindervaleAudioProcessor;

namespace cdvrender
{

// Where the input comes from: a file reader or a buffer made in memory.
struct AudioSource
{
    int numChannels = 1;
    double sampleRate = 48000.0;
    juce::int64 length = 0;
    // Fills channels [0, numChannels) of dest with numSamples samples from `start`.
    std::function<bool(juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples)> read;
};

AudioSource sourceFromReader(juce::AudioFormatReader& reader);
AudioSource sourceFromBuffer(const juce::AudioBuffer<float>& buffer, double sampleRate);

struct RenderSettings
{
    int blockSize = 512;
    std::optional<double> tailSeconds; // empty: until the output has died away
    std::optional<double> bpm;         // empty: the play head reports no tempo
    int outputChannels = 2;
};

// The output counts as died away once it has stayed below this level for this long.
constexpr float kTailFloorDb = -90.0f;
constexpr double kTailQuietSeconds = 0.5;

using ProgressCallback = std::function<void(double fraction)>;

// Runs the source through the processor in blocks of the given size, as a host would, and
// writes the output to `writer` (when there is one). The processor's parameters are used as
// they are set.
std::variant<std::unique_ptr<RenderAnalysis>, Failure>
renderThroughProcessor(CindervaleAudioProcessor& processor, const AudioSource& source,
                       const RenderSettings& settings, juce::AudioFormatWriter* writer,
                       const ProgressCallback& progress);

} // namespace cdvrender
