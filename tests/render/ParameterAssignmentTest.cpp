/*
 * Checks applySetting, which parses one id and text onto a processor parameter, and the voicing
 * listing. Accepted texts include plain numbers, the parameter's own value texts, unit suffixes
 * and on/off words, and the stored raw value must land within 1e-4 of the expectation. Refused
 * texts must return a usage failure whose message names the problem and leave the whole serialised
 * state byte-identical. Every case uses a new processor, so no earlier setting carries into the
 * next.
 */
#include "ParameterAssignment.h"
#include "engine/Voicings.h"
#include "processor/CindervaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace cdvrender;

TEST(ParameterAssignment, ReadsValueTextsAndNumbersInTheParametersUnits)
{
    const struct
    {
        const char* id;
        const char* text;
        float value;
    } cases[] = {
        {"output", "-3", -3.0f},
        {"output", "+3.5 dB", 3.5f},       // its own text
        {"output", "-6.0dB", -6.0f},       // its number rules
        {"aggression", "Bite +20", 60.0f}, // a text its number rules cannot read
        {"aggression", "Soft 40", 30.0f},
        {"aggression", "Neutral", 50.0f},
        {"aggression", "75", 75.0f},
        {"ns1", "25 %", 25.0f},
        {"ns1", "33.3", 33.3f},
        {"ns1", "12.34", 12.3f}, // snapped to the 0.1 step
        {"preset", "7", 7.0f},
        {"preset", "Classic Electric Clean", 7.0f},
        {"preset", "Aggressive Funk / Tight Rhythm", 11.0f},
        {"bypass", "On", 1.0f},
        {"bypass", "YES", 1.0f},
        {"bypass", "1", 1.0f},
        {"reverb_on", "off", 0.0f},
        {"delay_on", "0", 0.0f},
    };
    for (const auto& c : cases)
    {
        CindervaleAudioProcessor processor;
        const auto failure = applySetting(processor, {c.id, c.text});
        // The message after << is only built when the assertion fails, which is exactly when
        // failure holds a value, so dereferencing it there is valid.
        ASSERT_FALSE(failure.has_value()) << c.id << "=" << c.text << ": " << failure->message;
        EXPECT_NEAR(processor.apvts.getRawParameterValue(c.id)->load(), c.value, 1e-4f)
            << c.id << "=" << c.text;
    }
}

TEST(ParameterAssignment, RefusesWhatReadsAsNothingAndLeavesTheParameterAlone)
{
    const struct
    {
        const char* id;
        const char* text;
        const char* says;
    } cases[] = {
        {"ns1", "abc", "neither a number"},
        {"ns1", "", "no value"},
        {"aggression", "Bite 20", "Bite +100"}, // suggests the real texts
        {"output", "loud", "neither a number"},
        {"output", "+20 dB", "outside the range -24.0 dB to +12.0 dB"}, // never clamped
        {"output", "-99", "outside the range"},
        {"ns1", "150", "outside the range 0 % to 100 %"},
        {"ns1", "-20", "outside the range"},
        {"preset", "classic electric clean", "exact voicing name"},
        {"preset", "12", "exact voicing name"},
        {"preset", "-1", "exact voicing name"},
        {"bypass", "maybe", "on/off"},
        {"volume", "3",
         "valid IDs: preset, bypass, ns1, quality, aggression, leveler, output, "
         "reverb_mix, reverb_on, delay_mix, delay_on"},
    };
    // Values outside the range are refused, never clamped. Preset names must match exactly, case
    // included, and preset numbers run 0 to 11, so 12 and -1 are refused.
    for (const auto& c : cases)
    {
        CindervaleAudioProcessor processor;
        juce::MemoryBlock before;
        // The full state is serialised before and after, so a refused setting that altered any
        // parameter, not just the named one, fails the comparison.
        processor.getStateInformation(before);
        const auto failure = applySetting(processor, {c.id, c.text});
        ASSERT_TRUE(failure.has_value()) << c.id << "=" << c.text;
        EXPECT_EQ(failure->exitCode, exitUsage);
        EXPECT_NE(failure->message.find(c.says), std::string::npos) << failure->message;
        juce::MemoryBlock after;
        processor.getStateInformation(after);
        EXPECT_EQ(before, after) << c.id << "=" << c.text;
    }
}

// The voicing list of --list and of a refused preset: every name starts in one column (the
// two-digit indices are not one further right), each line's index is the preset value that
// selects it, and the editor's 1-based numbering is stated beside it.
TEST(ParameterAssignment, VoicingListsAlignTheirNamesAndStateBothNumberings)
{
    CindervaleAudioProcessor processor;
    // A refused preset's message carries the same voicing list as --list, so both texts go through
    // one set of checks.
    const auto refused = applySetting(processor, {"preset", "12"});
    ASSERT_TRUE(refused.has_value());
    const std::pair<const char*, std::string> listings[] = {{"--list", parameterListing(processor)},
                                                            {"refused preset", refused->message}};
    for (const auto& [what, text] : listings)
    {
        EXPECT_NE(text.find("the editor's preset box numbers them 1-12, so its 1 is index 0"),
                  std::string::npos)
            << what << ":\n"
            << text;
        const auto lines = juce::StringArray::fromLines(text);
        std::set<int> nameColumns;
        for (int i = 0; i < cdv::kNumPresetNames; ++i)
        {
            const juce::String name = cdv::kPresetNames[i];
            // A line is matched by ending in two spaces and the name. The name's column is the
            // line length minus the name length, and the text before it, trimmed, must be the
            // index. A set of columns holding one entry shows that names after "0" and after "11"
            // start in the same place.
            const auto line =
                std::find_if(lines.begin(), lines.end(),
                             [&](const juce::String& l) { return l.endsWith("  " + name); });
            ASSERT_NE(line, lines.end()) << what << ": " << name;
            const int column = line->length() - name.length();
            nameColumns.insert(column);
            EXPECT_EQ(line->substring(0, column).trim(), juce::String(i)) << what << ": " << name;
        }
        EXPECT_EQ(nameColumns.size(), 1u) << what << ":\n" << text;
    }
}
