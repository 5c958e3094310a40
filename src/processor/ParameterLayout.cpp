#include "CindervaleAudioProcessor.h"
#include "ParameterIds.h"
#include "ParameterText.h"
#include "PresetNames.h"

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

std::unique_ptr<juce::AudioParameterFloat>
makeFloat(const char* id, const char* name, float low, float high, float def,
          const juce::AudioParameterFloatAttributes& attributes)
{
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id, 1}, name, juce::NormalisableRange<float>(low, high, 0.1f, 1.0f), def,
        attributes);
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout
CindervaleAudioProcessor::createParameterLayout()
{
    namespace ids = cdv::ids;
    const auto percent = juce::AudioParameterFloatAttributes()
                             .withStringFromValueFunction(percentToText)
                             .withValueFromStringFunction(textToNumber);
    const auto biteSoft =
        juce::AudioParameterFloatAttributes().withStringFromValueFunction(aggressionToText);
    const auto decibel = juce::AudioParameterFloatAttributes()
                             .withStringFromValueFunction(decibelToText)
                             .withValueFromStringFunction(textToNumber);

    juce::StringArray presetItems;
    for (const char* name : cdv::kPresetNames)
        presetItems.add(name);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{ids::preset, 1},
                                                            "Preset", presetItems, 0));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{ids::bypass, 1},
                                                          "Bypass", false));
    layout.add(makeFloat(ids::ns1, "NS1 Guitar Clean", 0.0f, 100.0f, 0.0f, percent));
    layout.add(makeFloat(ids::quality, "Studio Quality", 0.0f, 100.0f, 25.0f, percent));
    layout.add(makeFloat(ids::aggression, "Aggression", 0.0f, 100.0f, 50.0f, biteSoft));
    layout.add(makeFloat(ids::leveler, "Pitch-Peak & Leveler", 0.0f, 100.0f, 40.0f, percent));
    layout.add(makeFloat(ids::output, "Output Gain", -24.0f, 12.0f, 0.0f, decibel));
    layout.add(makeFloat(ids::reverbMix, "Reverb Mix", 0.0f, 100.0f, 25.0f, percent));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{ids::reverbOn, 1},
                                                          "Reverb On", true));
    layout.add(makeFloat(ids::delayMix, "Delay Mix", 0.0f, 100.0f, 15.0f, percent));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{ids::delayOn, 1},
                                                          "Delay On", true));
    return layout;
}
