// The saved state as the host keeps it in its projects.
#include "PluginHost.h"

using namespace cdvhost;

namespace
{

class StateTest : public HostTest
{
protected:
    static void randomise(juce::AudioPluginInstance& plugin, std::mt19937& random)
    {
        const auto params = parameters(plugin);
        for (int i = 0; i < kNumParameters; ++i)
            params[static_cast<size_t>(i)]->setValue(randomValue(i, random));
        settle(plugin);
    }

    static juce::MemoryBlock save(juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation(block);
        return block;
    }

    static void load(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
    {
        plugin.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        settle(plugin); // LV2 parameters reach the host with the next block
    }

    static std::vector<std::string> texts(juce::AudioPluginInstance& plugin)
    {
        std::vector<std::string> result;
        for (auto* p : parameters(plugin))
            result.push_back(p->getCurrentValueAsText().toStdString());
        return result;
    }
};

// The saved bytes carry every value exactly: a state saved again after loading is the same
// blob. What the host shows returns too.
TEST_P(StateTest, EveryParameterReturnsExactlyThroughTheHost)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind());
    for (int round = 0; round < 4; ++round)
    {
        randomise(*plugin, random);
        const auto values = parameterValues(*plugin);
        const auto state = save(*plugin);

        randomise(*plugin, random);
        load(*plugin, state);
        EXPECT_EQ(save(*plugin), state);
        expectSameSettings(parameterValues(*plugin), values);
    }
}

TEST_P(StateTest, SavingTwiceGivesTheSameBytes)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind());
    randomise(*plugin, random);
    const auto first = save(*plugin);
    process(*plugin, noise(2, 4800, 0.3f, random), {480}); // audio alone changes nothing saved
    pumpMessages(50);
    EXPECT_EQ(save(*plugin), first);
}

TEST_P(StateTest, AFreshInstancesStateLoadsUnchangedIntoAnother)
{
    auto random = testRandom();
    auto fresh = loadPlugin(kind());
    const auto defaults = parameterValues(*fresh);
    const auto state = save(*fresh);

    auto other = loadPlugin(kind());
    randomise(*other, random);
    load(*other, state);
    EXPECT_EQ(save(*other), state);
    // The LV2 host keeps its own float copy of each port value, which can sit a hair off the
    // plug-in's value after a load; its texts are plain numbers of that copy.
    expectSameSettings(parameterValues(*other), defaults);
    if (isVst3())
    {
        EXPECT_EQ(parameterValues(*other), defaults);
        EXPECT_EQ(texts(*other), texts(*fresh));
    }
}

CDV_INSTANTIATE_HOST_SUITE(StateTest);

} // namespace
