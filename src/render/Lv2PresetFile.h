#pragma once

#include "SavedSettings.h"

#include <juce_core/juce_core.h>

#include <variant>

namespace cdvrender
{

// Reads one LV2 preset of Cindervale (either plug-in): a Turtle file holding it, as hosts save
// one (jalv, Ardour), or the bundle folder around it (its manifest.ttl and the files that
// names). The preset's saved state blob when it carries one, else its port values. Syntax
// errors, a preset of another plug-in, several presets or none are failures naming the file.
std::variant<SavedSettings, Failure> readLv2Preset(const juce::File& fileOrBundle);

} // namespace cdvrender
