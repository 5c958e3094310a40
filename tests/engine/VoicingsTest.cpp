#include "engine/Voicings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

// Indices outside the table read its nearest end, for the rows and the AUTO amounts alike.
TEST(Voicings, IndicesOutsideTheTableReadItsEnds)
{
    const int last = cdv::kNumPresets - 1;
    for (const int index : {-1, -1000})
    {
        EXPECT_EQ(&cdv::presetRow(index), &cdv::kPresets[0]);
        EXPECT_EQ(cdv::autoNs1Percent(index), cdv::autoNs1Percent(0));
    }
    for (const int index : {last + 1, 99})
    {
        EXPECT_EQ(&cdv::presetRow(index), &cdv::kPresets[static_cast<size_t>(last)]);
        EXPECT_EQ(cdv::autoNs1Percent(index), cdv::autoNs1Percent(last));
    }
}

// The AUTO button sets NS1 to a percent the parameter can hold: within its range, in tenths.
TEST(Voicings, AutoAmountIsAPercentInTenths)
{
    for (int i = 0; i < cdv::kNumPresets; ++i)
    {
        const float percent = cdv::autoNs1Percent(i);
        EXPECT_GT(percent, 0.0f) << i;
        EXPECT_LE(percent, 100.0f) << i;
        EXPECT_EQ(std::round(percent * 10.0f), percent * 10.0f) << i;
    }
}

// Every voicing is one of its own: a name of its own (the preset's item) and a row of values
// that no other voicing repeats.
TEST(Voicings, EachVoicingHasItsOwnNameAndValues)
{
    std::set<std::string> names;
    for (int i = 0; i < cdv::kNumPresets; ++i)
    {
        const std::string name = cdv::kPresetNames[static_cast<size_t>(i)];
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_TRUE(names.insert(name).second) << name;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(cdv::kPresets[static_cast<size_t>(i)], cdv::kPresets[static_cast<size_t>(j)])
                << i << " " << j;
    }
}
