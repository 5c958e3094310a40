#pragma once

#include "Failure.h"
#include "StagedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>
#include <variant>

namespace cdvrender
{

// A file's full path, as messages name it.
std::string pathOf(const juce::File& file);

// Opens a WAV, AIFF or FLAC file with one or two channels for reading.
std::variant<std::unique_ptr<juce::AudioFormatReader>, Failure>
openInputAudio(const juce::File& file);

enum class OutputFormat
{
    wav,
    flac,
};

// The format an output path asks for by its extension; --bits 32 is float WAV only.
std::variant<OutputFormat, Failure> outputFormatFor(const juce::File& target, int bits);

// True when both paths name the same file (also through links).
bool isSameFile(const juce::File& a, const juce::File& b);

// Refuses an output that is the input, a folder, or an existing file without --force.
MaybeFailure checkOutputPath(const juce::File& target, const juce::File& input, bool force,
                             const char* what);

// An audio writer onto a staged file; commit() puts the finished file in place.
class StagedAudioWriter
{
public:
    static std::variant<std::unique_ptr<StagedAudioWriter>, Failure>
    create(const juce::File& target, OutputFormat format, int bits, double sampleRate,
           int channels);

    juce::AudioFormatWriter& writer() { return *audioWriter; }

    // Closes the file, checks that it holds every sample, then moves it over the target.
    MaybeFailure commit(juce::int64 expectedSamples);

private:
    explicit StagedAudioWriter(const juce::File& target) : staged(target) {}

    StagedFile staged;
    std::unique_ptr<juce::AudioFormatWriter> audioWriter;
};

} // namespace cdvrender
