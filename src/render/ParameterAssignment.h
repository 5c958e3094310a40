#pragma once

#include "CommandLine.h"
#include "Failure.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <variant>
#include <vector>

class CindervaleAudioProcessor;

namespace cdvrender
{

// A value read from a command-line text, in the parameter's own units.
struct ResolvedValue
{
    float value = 0.0f;
};

// Reads a value for one parameter. The parameter's own value texts come first ("Bite +20",
// "25 %", "On", a voicing name); otherwise the text is read by the number rules the
// parameter has (an index for the preset, on/off words or a whole number for switches, a
// leading number in the parameter's units for the rest). A text that none of these read, or
// a number outside the parameter's range, is a failure.
std::variant<ResolvedValue, Failure> resolveParameterValue(const juce::RangedAudioParameter& p,
                                                           const std::string& text);

// Sets one parameter of the processor; a value it cannot take leaves it alone.
MaybeFailure applySetting(CindervaleAudioProcessor& processor, const ParameterSetting& setting);

// The parameter IDs, for error messages.
std::string validParameterIds();

// Every parameter with its range, default and current value text, then the voicings.
std::string parameterListing(CindervaleAudioProcessor& processor);

// "ID value-text" for every parameter, in host order.
std::vector<std::pair<std::string, std::string>> currentSettings(CindervaleAudioProcessor& p);

} // namespace cdvrender
