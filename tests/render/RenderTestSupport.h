#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

namespace rendertest
{

// A fresh folder of this process alone, deleted with everything in it when the test ends.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const juce::File& get() const { return folder; }
    juce::File file(const char* name) const { return folder.getChildFile(name); }
    std::string path(const char* name) const { return file(name).getFullPathName().toStdString(); }
    // Every entry, hidden ones included, sorted.
    std::vector<std::string> entries() const;

private:
    juce::File folder;
};

struct ProgramRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built cindervale-render in `workDir` with stdout and stderr captured to files
// (so stderr is not a terminal).
ProgramRun runRenderer(const std::vector<std::string>& args, const juce::File& workDir);

void writeAudio(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                int bits = 32);
juce::AudioBuffer<float> readAudio(const juce::File& file, double* rate = nullptr);

// The first seconds of the demo phrase, on one or two channels (the second a little
// quieter so that the channels differ).
juce::AudioBuffer<float> guitarExcerpt(double seconds, int channels, double rate = 48000.0);

float maxAbsDifference(const juce::AudioBuffer<float>& a, int channelA,
                       const juce::AudioBuffer<float>& b, int channelB);

} // namespace rendertest
