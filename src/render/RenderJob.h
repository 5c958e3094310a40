#pragma once

#include "CommandLine.h"

#include <juce_core/juce_core.h>

class CindervaleAudioProcessor;

namespace cdvrender
{

// Renders one file (or only writes a state) as the options say; prints the summary and any
// error, and returns the exit code. Every output is staged and put in place only when all
// of them are complete.
int runRenderJob(const RenderOptions& options);

// Loads --state, then --preset, each --set and --bypass into the processor.
MaybeFailure applySettings(CindervaleAudioProcessor& processor, const RenderOptions& options,
                           std::vector<std::string>& notes);

// Prints "cindervale-render: error: ..." and returns its exit code.
int reportFailure(const Failure& failure);

// A path from the command line, relative to the working folder.
juce::File fileFromArgument(const std::string& path);

} // namespace cdvrender
