/*
 * Checks the naming helpers used for output files. voicingFileStem turns an index and a voicing
 * name into a two-digit, lower-case, hyphen-joined stem. expandNamePattern substitutes {name} and
 * {voicing} wherever they appear. checkNamePattern accepts only a bare audio file name with a
 * known extension, and rejects anything else with the usage exit code.
 */
#include "OutputNames.h"
#include "CommandLine.h"

#include <gtest/gtest.h>

using namespace cdvrender;

TEST(OutputNames, VoicingFilesAreNumberedWordsOfTheName)
{
    EXPECT_EQ(voicingFileStem(0, "Classic Acoustic"), "00-classic-acoustic");
    // Runs of characters that are not letters or digits, such as " / " and "&", collapse into a
    // single hyphen.
    EXPECT_EQ(voicingFileStem(9, "Neo-Soul / R&B Velvet Clean"), "09-neo-soul-r-b-velvet-clean");
    EXPECT_EQ(voicingFileStem(10, "80s Studio Chorus Clean"), "10-80s-studio-chorus-clean");
}

TEST(OutputNames, PatternFieldsAreReplacedEverywhereTheyStand)
{
    struct Case
    {
        const char* pattern;
        const char* expected;
    };
    // A field that is misspelt or unbalanced, like "{nam}e}", is left exactly as written.
    for (const Case& c :
         {Case{"{name}.wav", "take 3.wav"},
          Case{"{name}-{voicing}.flac", "take 3-classic-electric-clean.flac"},
          Case{"{voicing} {name}.wav", "classic-electric-clean take 3.wav"},
          Case{"{name}{name}.wav", "take 3take 3.wav"}, Case{"{nam}e}.wav", "{nam}e}.wav"}})
        EXPECT_EQ(expandNamePattern(c.pattern, "take 3", "Classic Electric Clean"), c.expected)
            << c.pattern;
}

TEST(OutputNames, OnlyPlainAudioFileNamesAreAcceptedAsPatterns)
{
    for (const char* good : {"{name}.wav", "{name}-{voicing}.flac", "polished.wave", "x.wav"})
        EXPECT_FALSE(checkNamePattern(good).has_value()) << good;
    for (const char* bad : {"../{name}.wav", "sub/{name}.wav", "{name}\\x.wav", "{name}.mp3",
                            "{name}", "{stem}.wav", "{name.wav", ".wav", "...wav"})
    {
        const auto failure = checkNamePattern(bad);
        ASSERT_TRUE(failure.has_value()) << bad;
        EXPECT_EQ(failure->exitCode, exitUsage) << bad;
    }
}
