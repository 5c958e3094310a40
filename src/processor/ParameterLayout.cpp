#include "CindervaleAudioProcessor.h"
#include "ParameterText.h"
#include "PresetNames.h"

#include "engine/ParameterSpecs.h"

namespace
{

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

float textToNumber(const juce::String& text)
{
    return cdv::text::numberFromText(text.toStdString());
}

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

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const cdv::ParameterSpec& spec)
{
    const juce::ParameterID id{spec.id, 1};
    switch (spec.kind)
    {
    case cdv::ParameterKind::choice:
    {
        juce::StringArray items;
        for (const char* name : cdv::kPresetNames)
            items.add(name);
        return std::make_unique<juce::AudioParameterChoice>(id, spec.name, items,
                                                            static_cast<int>(spec.defaultValue));
    }
    case cdv::ParameterKind::toggle:
        return std::make_unique<juce::AudioParameterBool>(id, spec.name, spec.defaultValue > 0.5f);
    case cdv::ParameterKind::number:
        break;
    }
    return std::make_unique<juce::AudioParameterFloat>(
        id, spec.name,
        juce::NormalisableRange<float>(spec.minimum, spec.maximum, spec.step, spec.skew),
        spec.defaultValue, numberAttributes(spec.text));
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout
CindervaleAudioProcessor::createParameterLayout()
{
    // The voicings are the only choice parameter's items.
    static_assert(cdv::spec(cdv::Parameter::preset).maximum == cdv::kNumPresetNames - 1);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : cdv::kParameterSpecs)
        layout.add(makeParameter(spec));
    return layout;
}
