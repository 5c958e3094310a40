#pragma once

#include "Failure.h"

#include <juce_core/juce_core.h>

#include <string>
#include <variant>

namespace cdvrender
{

// Whether the data starts as a VST3 preset file does ("VST3").
bool looksLikeVst3Preset(const juce::MemoryBlock& data);

// The plug-in class a VST3 preset file names, as the 32 characters it stores; empty when the
// data is too short to hold one.
std::string classIdOfVst3Preset(const juce::MemoryBlock& data);

// The component state a VST3 preset file (.vstpreset) holds, as the plug-in's getState wrote
// it. A file cut short or without a component state is a failure naming the file.
std::variant<juce::MemoryBlock, Failure> componentStateOfVst3Preset(const juce::File& file,
                                                                    const juce::MemoryBlock& data);

} // namespace cdvrender
