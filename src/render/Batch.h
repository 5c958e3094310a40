#pragma once

#include "CommandLine.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace cdvrender
{

// One input of a batch as found on disk: a file, or why a named folder gave none.
struct BatchInput
{
    juce::File file;
    std::string problem; // set when there is nothing to render
};

// The inputs the arguments name: each file as given, each folder's WAV, AIFF and FLAC files
// (not its sub-folders or hidden files) in name order.
std::vector<BatchInput> findBatchInputs(const std::vector<std::string>& arguments);

// Renders every input with the same settings into --out-dir on --jobs workers; a bad input is
// reported and the others are still written, and the exit code says that one failed.
int runBatch(const RenderOptions& options);

} // namespace cdvrender
