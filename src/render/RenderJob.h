#pragma once

#include "AudioFiles.h"
#include "CommandLine.h"
#include "OfflineRender.h"
#include "StagedFile.h"

#include <juce_core/juce_core.h>

class CindervaleAudioProcessor;

namespace cdvrender
{

// Renders one file as one RenderTask (or only writes a state) as the options say; prints the
// summary and any error, and returns the exit code. Every output is staged and put in place
// only when all of them are complete.
int runRenderJob(const RenderOptions& options);

// Loads --state, then --preset, each --set and --bypass into the processor.
MaybeFailure applySettings(CindervaleAudioProcessor& processor, const RenderOptions& options);

// Applies the settings to a scratch processor, so that a run of many renders refuses a bad
// one before any worker starts; gives the voicing they choose.
std::variant<std::string, Failure> checkSettings(const RenderOptions& options);

// Creates the folder a run of many renders writes into; refuses a file in its place.
MaybeFailure makeOutputFolder(const juce::File& folder, const std::string& option);

// How an input with this many channels is rendered, refused where the channels rule the
// request out.
std::variant<RenderSettings, Failure>
renderSettingsFor(const RenderOptions& options, int inputChannels, std::vector<std::string>& notes);

// A note naming the render and its voicing when its file stored clipped samples.
void noteClipping(const RenderAnalysis& analysis, const std::optional<OutputFormat>& format,
                  int bits, const std::string& render, const std::string& voicing,
                  std::vector<std::string>& notes);

// Writes the processor's state to a staged file.
MaybeFailure stageState(CindervaleAudioProcessor& processor, StagedFile& staged);

// Prints each note on stderr unless quiet.
void printNotes(const std::vector<std::string>& notes, bool quiet);

// Prints "cindervale-render: error: ..." and returns its exit code.
int reportFailure(const Failure& failure);

// A path from the command line, relative to the working folder.
juce::File fileFromArgument(const std::string& path);

} // namespace cdvrender
