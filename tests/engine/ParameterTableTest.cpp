#include "engine/ParameterTable.h"
#include "engine/EngineParams.h"

#include <gtest/gtest.h>

#include <cstring>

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

// Every parameter lands in the field the engine reads: a record built from the table's defaults
// through kEngineFields is the default record, whose fields take their defaults by name.
TEST(ParameterTable, HostValuesLandInTheEnginesFields)
{
    cdv::EngineParams built;
    built.preset = 7;
    built.bypass = true;
    built.ns1 = built.quality = built.aggression = built.leveler = -1.0f;
    built.outputGainDb = built.reverbMix = built.delayMix = -1.0f;
    built.reverbOn = built.delayOn = false;
    for (const auto& field : cdv::kEngineFields)
        cdv::setEngineValue(built, field, cdv::parameterInfo(field.parameter).defaultValue);
    const cdv::EngineParams defaults;
    EXPECT_EQ(built.preset, defaults.preset);
    EXPECT_EQ(built.bypass, defaults.bypass);
    EXPECT_EQ(built.ns1, defaults.ns1);
    EXPECT_EQ(built.quality, defaults.quality);
    EXPECT_EQ(built.aggression, defaults.aggression);
    EXPECT_EQ(built.leveler, defaults.leveler);
    EXPECT_EQ(built.outputGainDb, defaults.outputGainDb);
    EXPECT_EQ(built.reverbMix, defaults.reverbMix);
    EXPECT_EQ(built.reverbOn, defaults.reverbOn);
    EXPECT_EQ(built.delayMix, defaults.delayMix);
    EXPECT_EQ(built.delayOn, defaults.delayOn);
}

// A choice is truncated toward zero and held to its items; a toggle is on above one half; a
// number is scaled to the engine's units.
TEST(ParameterTable, HostValuesTakeTheirKindsConversion)
{
    const auto field = [](cdv::Parameter p) { return cdv::kEngineFields[static_cast<int>(p)]; };
    cdv::EngineParams p;
    const struct
    {
        float host;
        int preset;
    } choices[] = {{3.9f, 3}, {-0.5f, 0}, {-7.0f, 0}, {11.0f, 11}, {1e9f, 11}};
    for (const auto& c : choices)
    {
        cdv::setEngineValue(p, field(cdv::Parameter::preset), c.host);
        EXPECT_EQ(p.preset, c.preset) << c.host;
    }
    cdv::setEngineValue(p, field(cdv::Parameter::delayOn), 0.5f);
    EXPECT_FALSE(p.delayOn);
    cdv::setEngineValue(p, field(cdv::Parameter::delayOn), 0.51f);
    EXPECT_TRUE(p.delayOn);
    cdv::setEngineValue(p, field(cdv::Parameter::reverbMix), 50.0f);
    EXPECT_EQ(p.reverbMix, 0.5f);
    cdv::setEngineValue(p, field(cdv::Parameter::output), -6.5f);
    EXPECT_EQ(p.outputGainDb, -6.5f);
}
