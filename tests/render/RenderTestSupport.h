#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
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

// Starts the built cindervale-render with stderr on a pipe (stdout to /dev/null), waits until
// stderr shows `cue`, sends `signal`, and collects what it printed until it exits.
struct InterruptedRun
{
    bool cueSeen = false;
    bool exited = false; // exited normally, with exitCode
    int exitCode = -1;
    std::string err;
};
InterruptedRun interruptRenderer(const std::vector<std::string>& args, const std::string& cue,
                                 int signal);

// The bytes of a file.
juce::MemoryBlock bytesOf(const juce::File& file);

void writeAudio(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                int bits = 32);
juce::AudioBuffer<float> readAudio(const juce::File& file, double* rate = nullptr);

// The first seconds of the demo phrase, on one or two channels (the second a little
// quieter so that the channels differ).
juce::AudioBuffer<float> guitarExcerpt(double seconds, int channels, double rate = 48000.0);

// A stereo take of almost two minutes (the excerpt over and over): long enough that a render
// of it is still running when the test stops it.
juce::AudioBuffer<float> longTake();

// Everything written to a stream opened with tmpfile(), which is closed.
std::string readAndClose(std::FILE* file);

float maxAbsDifference(const juce::AudioBuffer<float>& a, int channelA,
                       const juce::AudioBuffer<float>& b, int channelB);

} // namespace rendertest
