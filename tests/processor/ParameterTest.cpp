/*
 * Checks the parameter table as a host sees it: order, ids, names, defaults, ranges, value-to-text
 * and text-to-value conversion, the standalone text helpers, and that defaults reach the engine's
 * record unchanged. The helpers look parameters up by id in the value tree and convert between
 * real values and the host's 0..1 scale. That lets each case be written in the parameter's own
 * units.
 */
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterText.h"

#include <gtest/gtest.h>

namespace
{
// Records a failure naming the id when the tree has no such parameter. EXPECT is used because
// ASSERT macros only work in functions returning void.
juce::RangedAudioParameter& param(CindervaleAudioProcessor& p, const char* id)
{
    auto* parameter = p.apvts.getParameter(id);
    EXPECT_NE(parameter, nullptr) << id;
    return *parameter;
}

// Text of a real (denormalised) value, as a host sees it.
juce::String textOf(CindervaleAudioProcessor& p, const char* id, float value)
{
    auto& pr = param(p, id);
    // getText takes a normalised value, so the real value is mapped onto 0..1 first; 64 is the
    // maximum text length.
    return pr.getText(pr.convertTo0to1(value), 64);
}

// Real value a host gets by setting the parameter from a text.
float valueFromText(CindervaleAudioProcessor& p, const char* id, const juce::String& text)
{
    auto& pr = param(p, id);
    // getValueForText yields a normalised value, so it is mapped back into the parameter's own
    // range.
    return pr.convertFrom0to1(pr.getValueForText(text));
}
} // namespace

TEST(Parameters, HostOrderNamesAndDefaults)
{
    CindervaleAudioProcessor p;
    const auto& params = p.getParameters();
    // Eleven parameters, listed below in the order a host enumerates them.
    ASSERT_EQ(params.size(), 11);
    struct Expected
    {
        const char* id;
        const char* name;
        const char* defaultText;
    };
    const Expected expected[] = {
        {"preset", "Preset", "Classic Acoustic"}, {"bypass", "Bypass", "Off"},
        {"ns1", "NS1 Guitar Clean", "0 %"},       {"quality", "Studio Quality", "25 %"},
        {"aggression", "Aggression", "Neutral"},  {"leveler", "Pitch-Peak & Leveler", "40 %"},
        {"output", "Output Gain", "0.0 dB"},      {"reverb_mix", "Reverb Mix", "25 %"},
        {"reverb_on", "Reverb On", "On"},         {"delay_mix", "Delay Mix", "15 %"},
        {"delay_on", "Delay On", "On"},
    };
    for (int i = 0; i < 11; ++i)
    {
        auto* pr = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(pr, nullptr);
        EXPECT_EQ(pr->getParameterID(), expected[i].id);
        EXPECT_EQ(pr->getName(100), expected[i].name);
        EXPECT_EQ(pr->getCurrentValueAsText(), expected[i].defaultText) << expected[i].id;
        EXPECT_EQ(pr->getLabel(), "");
        EXPECT_TRUE(pr->isAutomatable());
        EXPECT_FALSE(pr->isMetaParameter());
        EXPECT_EQ(pr->getVersionHint(), 1);
        // A fresh processor must sit exactly at each parameter's default.
        EXPECT_EQ(pr->getDefaultValue(), pr->getValue()) << expected[i].id;
        // The shared id list must follow the same host order, since other tests iterate it as the
        // full set of parameters.
        EXPECT_STREQ(cdv::ids::all[i], expected[i].id);
    }
}

TEST(Parameters, RangesAndSteps)
{
    CindervaleAudioProcessor p;
    // The percentage parameters share a linear 0..100 range in 0.1 steps. The interval uses
    // FLOAT_EQ because 0.1 has no exact float.
    for (const char* id : {"ns1", "quality", "aggression", "leveler", "reverb_mix", "delay_mix"})
    {
        const auto& range = param(p, id).getNormalisableRange();
        EXPECT_EQ(range.start, 0.0f) << id;
        EXPECT_EQ(range.end, 100.0f) << id;
        EXPECT_FLOAT_EQ(range.interval, 0.1f) << id;
        EXPECT_EQ(range.skew, 1.0f) << id;
    }
    const auto& out = param(p, "output").getNormalisableRange();
    EXPECT_EQ(out.start, -24.0f);
    EXPECT_EQ(out.end, 12.0f);
    // The preset range ends at 11 because its twelve choices are indexed 0 to 11.
    EXPECT_EQ(param(p, "preset").getNormalisableRange().end, 11.0f);
}

TEST(Parameters, ValueTexts)
{
    CindervaleAudioProcessor p;
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The cases pin rounding to whole numbers with ties to even: 12.5 shows as 12 and 13.5 as 14.
    // Aggression is rounded the same way and then shown as twice its distance from 50. So 48.5
    // rounds to 48 and reads Soft 4, 49.4 rounds to 49 and reads Soft 2, and 49.5 and 50.4 round
    // to 50 and read Neutral. Output shows one decimal, with a plus sign above zero but none on
    // 0.0.
    const Case cases[] = {
        {"ns1", 25.0f, "25 %"},
        {"ns1", 12.5f, "12 %"},
        {"ns1", 13.5f, "14 %"},
        {"ns1", 99.6f, "100 %"},
        {"aggression", 50.0f, "Neutral"},
        {"aggression", 50.4f, "Neutral"},
        {"aggression", 49.5f, "Neutral"},
        {"aggression", 48.5f, "Soft 4"},
        {"aggression", 51.0f, "Bite +2"},
        {"aggression", 75.0f, "Bite +50"},
        {"aggression", 100.0f, "Bite +100"},
        {"aggression", 49.4f, "Soft 2"},
        {"aggression", 0.0f, "Soft 100"},
        {"output", 0.0f, "0.0 dB"},
        {"output", 0.1f, "+0.1 dB"},
        {"output", 3.5f, "+3.5 dB"},
        {"output", -6.0f, "-6.0 dB"},
        {"output", 12.0f, "+12.0 dB"},
        {"output", -24.0f, "-24.0 dB"},
        {"preset", 11.0f, "Aggressive Funk / Tight Rhythm"},
        {"preset", 7.0f, "Classic Electric Clean"},
        {"bypass", 1.0f, "On"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(p, c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST(Parameters, TextToValue)
{
    CindervaleAudioProcessor p;
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };
    // Parsed numbers are clamped into range, so 150 % gives 100 and +20 dB gives 12. Text that
    // does not start with a number gives 0, which is why Bite +20 does not round-trip for
    // aggression. Preset names match case-sensitively, and the lowercase name lands on index 0.
    // Bypass accepts YES or 1 for on, and off or 0 for off.
    const Case cases[] = {
        {"ns1", "25 %", 25.0f},
        {"ns1", "150 %", 100.0f},
        {"ns1", "-20", 0.0f},
        {"ns1", "abc", 0.0f},
        {"ns1", "1e3", 13.0f},
        {"output", "+3.5 dB", 3.5f},
        {"output", "-6 dB", -6.0f},
        {"output", "+20 dB", 12.0f},
        {"aggression", "Bite +20", 0.0f},
        {"aggression", "70", 70.0f},
        {"preset", "Classic Electric Clean", 7.0f},
        {"preset", "classic electric clean", 0.0f},
        {"bypass", "YES", 1.0f},
        {"bypass", "1", 1.0f},
        {"bypass", "off", 0.0f},
        {"bypass", "0", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(valueFromText(p, c.id, c.text), c.value, 1e-4) << c.id << " '" << c.text << "'";
}

// The parser on its own. Exponent notation is not read as such, so 1e3 gives 13. A doubled sign
// gives 0, empty text gives 0, and 1.2.3 stops at 1.2.
TEST(Parameters, NumberTextRules)
{
    using cdv::text::numberFromText;
    EXPECT_EQ(numberFromText("25 %"), 25.0f);
    EXPECT_EQ(numberFromText("+3.5 dB"), 3.5f);
    EXPECT_EQ(numberFromText("-6 dB"), -6.0f);
    EXPECT_EQ(numberFromText("abc"), 0.0f);
    EXPECT_EQ(numberFromText("1e3"), 13.0f);
    EXPECT_EQ(numberFromText(""), 0.0f);
    EXPECT_EQ(numberFromText("--5"), 0.0f);
    EXPECT_FLOAT_EQ(numberFromText("1.2.3"), 1.2f);
}

TEST(Parameters, PresetChoiceItems)
{
    CindervaleAudioProcessor p;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p.apvts.getParameter("preset"));
    ASSERT_NE(choice, nullptr);
    // Twelve names, one for each index of the 0..11 preset range.
    ASSERT_EQ(choice->choices.size(), 12);
    EXPECT_EQ(choice->choices[0], "Classic Acoustic");
    EXPECT_EQ(choice->choices[5], "Hawaiian Lap Steel / Glide");
    EXPECT_EQ(choice->choices[11], "Aggressive Funk / Tight Rhythm");
}

TEST(Parameters, NoteDivisionLookup)
{
    using cdv::text::noteDivisionName;
    // The values are in quarter notes, as 0.5 gives 1/8 and 1.5 gives 1/4. (dotted). 0.3 lands on
    // the eighth triplet at one third. 0.1 and 5.0 take 1/16 and 1/2. 1.25 takes 1/4 rather than
    // the dotted quarter.
    const std::pair<float, const char*> cases[] = {
        {0.3f, "1/8T"},  {1.25f, "1/4"}, {0.1f, "1/16"},        {5.0f, "1/2"}, {0.375f, "1/16."},
        {0.75f, "1/8."}, {1.5f, "1/4."}, {2.0f / 3.0f, "1/4T"}, {0.5f, "1/8"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(noteDivisionName(c.first), c.second) << c.first;
}

// With every parameter at its default the engine gets exactly its own default record: the
// parameter table feeds both.
TEST(Parameters, DefaultsReachTheEngineAsItsDefaultRecord)
{
    CindervaleAudioProcessor p;
    const cdv::EngineParams read = p.readParameters();
    const cdv::EngineParams fresh;
    EXPECT_EQ(read.preset, fresh.preset);
    EXPECT_EQ(read.ns1, fresh.ns1);
    EXPECT_EQ(read.quality, fresh.quality);
    EXPECT_EQ(read.aggression, fresh.aggression);
    EXPECT_EQ(read.leveler, fresh.leveler);
    EXPECT_EQ(read.outputGainDb, fresh.outputGainDb);
    EXPECT_EQ(read.reverbMix, fresh.reverbMix);
    EXPECT_EQ(read.delayMix, fresh.delayMix);
    EXPECT_EQ(read.reverbOn, fresh.reverbOn);
    EXPECT_EQ(read.delayOn, fresh.delayOn);
    EXPECT_EQ(read.bypass, fresh.bypass);
    // 25 % divides to exactly 0.25 in float, so it is compared exactly. 0.15 has no exact float,
    // so that comparison allows a few ULPs.
    EXPECT_EQ(read.reverbMix, 0.25f);
    EXPECT_FLOAT_EQ(read.delayMix, 0.15f);
}
