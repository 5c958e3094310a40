#pragma once

#include "Failure.h"

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace cdvrender
{

// The settings a saved file holds: the plug-in's state blob (what a host keeps in a project,
// --save-state writes and the Standalone saves), or, from a preset that carries no blob,
// parameter values by ID in the parameters' own units.
struct SavedSettings
{
    juce::MemoryBlock blob;
    std::vector<std::pair<std::string, float>> values;
    std::string kind = "a state file"; // what the file is, for messages about its content
};

// Reads a file of saved settings, whichever kind it is: a bare state blob, a VST3 preset
// (.vstpreset), an LV2 preset (its .ttl file or its bundle folder). A file that is damaged,
// belongs to another plug-in or holds no settings is a failure that names the file and says
// what is wrong with it.
std::variant<SavedSettings, Failure> readSavedSettings(const juce::File& file);

} // namespace cdvrender
