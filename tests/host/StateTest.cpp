// The saved state as the host keeps it in its projects.
#include "PluginHost.h"

using namespace cdvhost;

namespace
{

// Saves and loads state through the host's own calls (getStateInformation, setStateInformation) on
// plug-ins of the parameterised format.
class StateTest : public HostTest
{
protected:
    // Gives every host-visible parameter, bypass included, a uniform normalised value, then
    // settles so that host and plug-in agree before anything is read or saved.
    static void randomise(juce::AudioPluginInstance& plugin, std::mt19937& random)
    {
        for (auto* p : plugin.getParameters())
            p->setValue(std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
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

    // The display text of each parameter in host order, compared beside the values so that a load
    // which restores the numbers but not the shown text still fails.
    static std::vector<juce::String> texts(juce::AudioPluginInstance& plugin)
    {
        std::vector<juce::String> result;
        for (auto* p : plugin.getParameters())
            result.push_back(p->getCurrentValueAsText());
        return result;
    }
};

TEST_P(StateTest, EveryParameterReturnsExactlyThroughTheHost)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind());
    for (int round = 0; round < 4; ++round)
    {
        randomise(*plugin, random);
        const auto values = parameterValues(*plugin);
        const auto shown = texts(*plugin);
        const auto state = save(*plugin);

        randomise(*plugin, random);
        // A second draw equal to the first would let the load below prove nothing.
        ASSERT_NE(parameterValues(*plugin), values);
        load(*plugin, state);
        EXPECT_EQ(parameterValues(*plugin), values);
        EXPECT_EQ(texts(*plugin), shown);
    }
}

TEST_P(StateTest, SavingTwiceGivesTheSameBytes)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind());
    randomise(*plugin, random);
    const auto first = save(*plugin);
    process(*plugin, noise(2, 4800, 0.3f, random), {480}); // audio alone changes nothing saved
    // Lets message-thread work started by processing run before the second save.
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
    // Randomising first means the load must overwrite values rather than find the defaults already
    // there.
    randomise(*other, random);
    load(*other, state);
    EXPECT_EQ(parameterValues(*other), defaults);
    EXPECT_EQ(texts(*other), texts(*fresh));
    // Saving again after the load must give the fresh instance's bytes exactly.
    EXPECT_EQ(save(*other), state);
}

CDV_INSTANTIATE_HOST_SUITE(StateTest);

} // namespace
