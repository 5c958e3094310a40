/*
 * Builds the host's parameter layout from the parameter table, one parameter per row, in table
 * order. Each row's kind picks the parameter class. A number row also takes its range, step and
 * skew from the table, and its text style picks which cdv::text functions show and read its value.
 * The functions in the anonymous namespace adapt those text functions to the framework's callback
 * signatures.
 */
#include "CindervaleAudioProcessor.h"
#include "ParameterText.h"
#include "engine/Voicings.h"

#include "engine/ParameterTable.h"

namespace
{

// The int is the framework's maximum text length; none of these adapters use it.
juce::String switchToText(bool on, int)
{
    return cdv::text::switchText(on);
}

juce::String percentToText(float value, int)
{
    return cdv::text::percentText(value);
}

juce::String aggressionToText(float value, int)
{
    return cdv::text::biteSoftText(value);
}

juce::String decibelToText(float value, int)
{
    return cdv::text::decibelText(value);
}

// Typed text is read back with numberFromText, so "-6.0 dB" or "25 %" give -6 and 25.
float textToNumber(const juce::String& text)
{
    return cdv::text::numberFromText(text.toStdString());
}

// Percent and decibel parameters both show and read their text. The biteSoft style only shows
// text, so typed input keeps the framework's own conversion. The standard style keeps the
// framework's conversions in both directions.
juce::AudioParameterFloatAttributes numberAttributes(cdv::ValueText text)
{
    const auto attributes = juce::AudioParameterFloatAttributes();
    switch (text)
    {
    case cdv::ValueText::percent:
        return attributes.withStringFromValueFunction(percentToText)
            .withValueFromStringFunction(textToNumber);
    case cdv::ValueText::biteSoft:
        return attributes.withStringFromValueFunction(aggressionToText);
    case cdv::ValueText::decibel:
        return attributes.withStringFromValueFunction(decibelToText)
            .withValueFromStringFunction(textToNumber);
    case cdv::ValueText::standard:
        break;
    }
    return attributes;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const cdv::ParameterInfo& info)
{
    // Every parameter carries the same version hint, 1.
    const juce::ParameterID id{info.id, 1};
    switch (info.kind)
    {
    // Choice items always come from kPresetNames, not from the row. The default index is the row's
    // default truncated to an int.
    case cdv::ParameterKind::choice:
    {
        juce::StringArray items;
        for (const char* name : cdv::kPresetNames)
            items.add(name);
        return std::make_unique<juce::AudioParameterChoice>(id, info.name, items,
                                                            static_cast<int>(info.defaultValue));
    }
    case cdv::ParameterKind::toggle:
        // A switch starts on when its table default is above 0.5.
        return std::make_unique<juce::AudioParameterBool>(
            id, info.name, info.defaultValue > 0.5f,
            juce::AudioParameterBoolAttributes().withStringFromValueFunction(switchToText));
    case cdv::ParameterKind::number:
        break;
    }
    return std::make_unique<juce::AudioParameterFloat>(
        id, info.name,
        juce::NormalisableRange<float>(info.minimum, info.maximum, info.step, info.skew),
        info.defaultValue, numberAttributes(info.text));
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout
CindervaleAudioProcessor::createParameterLayout()
{
    // The voicings are the only choice parameter's items.
    static_assert(cdv::parameterInfo(cdv::Parameter::preset).maximum == cdv::kNumPresetNames - 1);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Hosts list the parameters in the same order as the table.
    for (const auto& info : cdv::kParameterTable)
        layout.add(makeParameter(info));
    return layout;
}
