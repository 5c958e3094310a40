// Bus layouts as a host negotiates them.
#include "PluginHost.h"

using namespace cdvhost;

namespace
{

class LayoutTest : public HostTest
{
};

using Set = juce::AudioChannelSet;

std::string describe(const Set& in, const Set& out)
{
    return (in.getDescription() + " to " + out.getDescription()).toStdString();
}

// The stereo LV2 plug-in declares fixed stereo ports (mono is a plug-in of its own), so an LV2
// host offers only stereo to stereo; through the VST3 all three supported layouts are open.
TEST_P(LayoutTest, SupportedLayoutsAreAcceptedAndProcessed)
{
    auto random = testRandom();
    const struct
    {
        Set in, out;
    } cases[] = {
        {Set::mono(), Set::mono()}, {Set::mono(), Set::stereo()}, {Set::stereo(), Set::stereo()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(describe(c.in, c.out));
        auto plugin = loadPlugin(kind());
        plugin->releaseResources();
        const bool open = isVst3() || c.in == Set::stereo();
        ASSERT_EQ(plugin->setBusesLayout(layout(c.in, c.out)), open);
        if (!open)
            continue;
        plugin->prepareToPlay(48000.0, 512);
        ASSERT_EQ(plugin->getTotalNumInputChannels(), c.in.size());
        ASSERT_EQ(plugin->getTotalNumOutputChannels(), c.out.size());

        const Signal output = process(*plugin, noise(c.in.size(), 24000, 0.3f, random), {512});
        ASSERT_TRUE(allFinite(output));
        EXPECT_LT(peak(output), kSafetyBound);
        for (const auto& channel : output) // a mono input reaches both sides of a stereo output
            EXPECT_GT(rms({channel}), 0.01f);
    }
}

TEST_P(LayoutTest, OtherLayoutsAreRefused)
{
    auto plugin = loadPlugin(kind());
    const auto initial = plugin->getBusesLayout();
    const struct
    {
        Set in, out;
    } cases[] = {{Set::stereo(), Set::mono()},
                 {Set::mono(), Set::quadraphonic()},
                 {Set::quadraphonic(), Set::quadraphonic()},
                 {Set::createLCR(), Set::createLCR()},
                 {Set::create5point1(), Set::stereo()}};
    plugin->releaseResources();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(describe(c.in, c.out));
        EXPECT_FALSE(plugin->checkBusesLayoutSupported(layout(c.in, c.out)));
        EXPECT_FALSE(plugin->setBusesLayout(layout(c.in, c.out)));
        EXPECT_EQ(plugin->getBusesLayout(), initial);
    }
    plugin->prepareToPlay(48000.0, 512);
    auto random = testRandom();
    EXPECT_TRUE(allFinite(process(*plugin, noise(2, 4096, 0.3f, random), {512})));
}

// A VST3 host may switch any bus off whatever the plug-in supports, and the format's wrapper
// lets it; the plug-in must then still process safely. LV2 ports cannot be switched off.
TEST_P(LayoutTest, SwitchedOffBusesAreProcessedSafely)
{
    auto random = testRandom();
    const struct
    {
        Set in, out;
    } cases[] = {{Set::disabled(), Set::stereo()},
                 {Set::disabled(), Set::mono()},
                 {Set::mono(), Set::disabled()},
                 {Set::stereo(), Set::disabled()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(describe(c.in, c.out));
        auto plugin = loadPlugin(kind());
        plugin->releaseResources();
        const bool accepted = plugin->setBusesLayout(layout(c.in, c.out));
        if (!isVst3())
        {
            EXPECT_FALSE(accepted);
        }
        plugin->prepareToPlay(48000.0, 512);
        const Signal output =
            process(*plugin, noise(plugin->getTotalNumInputChannels(), 24000, 0.3f, random), {512});
        ASSERT_TRUE(allFinite(output));
        EXPECT_LT(peak(output), kSafetyBound);
        if (accepted && c.in.isDisabled())
        {
            EXPECT_LT(peak(output), 1e-6f); // no input, nothing but silence
        }
    }
}

TEST_P(LayoutTest, DefaultLayoutComesBackAfterTogglingBuses)
{
    auto plugin = loadPlugin(kind());
    const auto initial = plugin->getBusesLayout();
    EXPECT_EQ(initial, layout(Set::stereo(), Set::stereo()));

    plugin->releaseResources();
    for (const bool isInput : {true, false})
    {
        auto* bus = plugin->getBus(isInput, 0);
        ASSERT_NE(bus, nullptr);
        bus->enable(false); // a main bus cannot be switched off; whatever happens, undo it
        bus->enable(true);
    }
    plugin->enableAllBuses();
    plugin->disableNonMainBuses();
    plugin->setBusesLayout(layout(Set::mono(), Set::mono()));
    plugin->setBusesLayout(layout(Set::mono(), Set::stereo()));
    ASSERT_TRUE(plugin->setBusesLayout(initial));
    EXPECT_EQ(plugin->getBusesLayout(), initial);

    // Nothing of the detour is left: the output matches a freshly loaded instance's bit for bit.
    plugin->prepareToPlay(48000.0, 512);
    auto random = testRandom();
    const Signal input = noise(2, 24000, 0.3f, random);
    auto fresh = loadPlugin(kind());
    EXPECT_EQ(firstDifference(process(*plugin, input, {512}), process(*fresh, input, {512})), -1);
}

CDV_INSTANTIATE_HOST_SUITE(LayoutTest);

} // namespace
