#include "engine/EngineParams.h"
#include "engine/ParameterTable.h"
#include "engine/Voicings.h"

#include <gtest/gtest.h>

#include <cstring>

using Column = cdv::VoicingColumn;

// The AUTO amount in percent for every voicing, and for indexes outside the table.
TEST(VoicingTable, AutoAmountPerVoicing)
{
    const float expected[cdv::kNumPresets] = {40, 35, 40, 45, 35, 45, 55, 55, 60, 50, 55, 65};
    for (int i = 0; i < cdv::kNumPresets; ++i)
        EXPECT_EQ(cdv::autoNs1Percent(i), expected[i]) << i;
    EXPECT_EQ(cdv::autoNs1Percent(-3), expected[0]);
    EXPECT_EQ(cdv::autoNs1Percent(cdv::kNumPresets), expected[cdv::kNumPresets - 1]);
}

// Columns read by name land where the stages read them by position.
TEST(VoicingTable, NamedColumnsSitAtTheirPositions)
{
    EXPECT_EQ(cdv::kPresets[0][Column::mudFreq], 240.0f);
    EXPECT_EQ(cdv::kPresets[5][Column::swellAmount], 0.85f);
    EXPECT_EQ(cdv::kPresets[11][Column::ns1ReleaseMs], 50.0f);
    EXPECT_EQ(cdv::kPresets[3][Column::reverbHighCutHz], 11000.0f);
    EXPECT_EQ(cdv::kPresets[2][Column::delayBeatsR], 0.375f);
    EXPECT_EQ(cdv::kPresets[1][Column::trimDb], -2.3f);
    EXPECT_EQ(&cdv::presetRow(-1), &cdv::kPresets[0]);
    EXPECT_EQ(&cdv::presetRow(99), &cdv::kPresets[cdv::kNumPresets - 1]);
}

// A default control record is what the plug-in hands over with its parameters at their
// defaults: each host default through the same conversion.
TEST(ParameterTable, EngineDefaultsComeFromTheTable)
{
    const cdv::EngineParams p;
    using cdv::Parameter;
    const std::pair<float, Parameter> numbers[] = {
        {p.ns1, Parameter::ns1},
        {p.quality, Parameter::quality},
        {p.aggression, Parameter::aggression},
        {p.leveler, Parameter::leveler},
        {p.outputGainDb, Parameter::output},
        {p.reverbMix, Parameter::reverbMix},
        {p.delayMix, Parameter::delayMix},
    };
    for (const auto& [value, parameter] : numbers)
        EXPECT_EQ(value, cdv::parameterInfo(parameter).defaultValue *
                             cdv::parameterInfo(parameter).engineScale)
            << cdv::parameterInfo(parameter).id;
    EXPECT_EQ(p.reverbMix, 0.25f);
    EXPECT_EQ(p.delayMix, 15.0f * 0.01f);
    EXPECT_EQ(p.preset, 0);
    EXPECT_FALSE(p.bypass);
    EXPECT_TRUE(p.reverbOn);
    EXPECT_TRUE(p.delayOn);
}

TEST(ParameterTable, IdsAreUniqueAndRangesHoldTheirDefaults)
{
    for (int i = 0; i < cdv::kNumParameters; ++i)
    {
        const auto& s = cdv::kParameterTable[i];
        SCOPED_TRACE(s.id);
        EXPECT_LT(s.minimum, s.maximum);
        EXPECT_GE(s.defaultValue, s.minimum);
        EXPECT_LE(s.defaultValue, s.maximum);
        for (int j = 0; j < i; ++j)
            EXPECT_NE(std::strcmp(s.id, cdv::kParameterTable[j].id), 0);
    }
    EXPECT_EQ(cdv::parameterInfo(cdv::Parameter::preset).maximum, cdv::kNumPresets - 1);
}
