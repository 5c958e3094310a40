// Bus layouts as a host negotiates them.
#include "PluginHost.h"

using namespace cdvhost;

namespace
{

// Adds nothing to HostTest; each test below takes the plug-in kind from kind() and loads its own
// instances.
class LayoutTest : public HostTest
{
};

using Set = juce::AudioChannelSet;

// Each case starts from a freshly loaded instance, so no earlier layout carries over. The layout
// is changed only between releaseResources and prepareToPlay, the order a host uses.
TEST_P(LayoutTest, SupportedLayoutsAreAcceptedAndProcessed)
{
    auto random = testRandom();
    const struct
    {
        Set in, out;
    } cases[] = {{Set::mono(), Set::mono()}, {Set::mono(), Set::stereo()},
                 {Set::stereo(), Set::stereo()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.in.getDescription() + " to " + c.out.getDescription()).toStdString());
        auto plugin = loadPlugin(kind());
        plugin->releaseResources();
        ASSERT_TRUE(plugin->setBusesLayout(layout(c.in, c.out)));
        plugin->prepareToPlay(48000.0, 512);
        // The channel totals must follow the accepted sets. For example, mono to stereo gives 1
        // input and 2 outputs, and process() then sizes its buffers from these totals.
        ASSERT_EQ(plugin->getTotalNumInputChannels(), c.in.size());
        ASSERT_EQ(plugin->getTotalNumOutputChannels(), c.out.size());

        const Signal output = process(*plugin, noise(c.in.size(), 24000, 0.3f, random), {512});
        ASSERT_TRUE(allFinite(output));
        EXPECT_LT(peak(output), kSafetyBound);
        for (const auto& channel : output) // a mono input reaches both sides of a stereo output
            EXPECT_GT(rms({channel}), 0.01f);
    }
}

// Every case must be refused both when only asked about and when actually set. A refusal must
// leave the default layout untouched.
TEST_P(LayoutTest, OtherLayoutsAreRefused)
{
    auto plugin = loadPlugin(kind());
    const auto initial = plugin->getBusesLayout();
    const struct
    {
        Set in, out;
    } cases[] = {{Set::stereo(), Set::mono()},         {Set::disabled(), Set::stereo()},
                 {Set::disabled(), Set::mono()},       {Set::mono(), Set::disabled()},
                 {Set::mono(), Set::quadraphonic()},   {Set::quadraphonic(), Set::quadraphonic()},
                 {Set::createLCR(), Set::createLCR()}, {Set::create5point1(), Set::stereo()}};
    // Released once before the loop, as a host does before renegotiating. The same instance then
    // faces every refused case in turn.
    plugin->releaseResources();
    for (const auto& c : cases)
    {
        SCOPED_TRACE((c.in.getDescription() + " to " + c.out.getDescription()).toStdString());
        EXPECT_FALSE(plugin->checkBusesLayoutSupported(layout(c.in, c.out)));
        EXPECT_FALSE(plugin->setBusesLayout(layout(c.in, c.out)));
        EXPECT_EQ(plugin->getBusesLayout(), initial);
    }
    // After the refusals, the instance must still prepare and process stereo input at its original
    // layout.
    plugin->prepareToPlay(48000.0, 512);
    auto random = testRandom();
    EXPECT_TRUE(allFinite(process(*plugin, noise(2, 4096, 0.3f, random), {512})));
}

TEST_P(LayoutTest, DefaultLayoutComesBackAfterTogglingBuses)
{
    auto plugin = loadPlugin(kind());
    const auto initial = plugin->getBusesLayout();
    // The default is stereo in and stereo out. This value is restored and compared against at the
    // end.
    EXPECT_EQ(initial, layout(Set::stereo(), Set::stereo()));

    plugin->releaseResources();
    // Each main bus is switched off and back on, and the return value of enable() is not checked.
    for (const bool isInput : {true, false})
    {
        auto* bus = plugin->getBus(isInput, 0);
        ASSERT_NE(bus, nullptr);
        bus->enable(false); // a main bus cannot be switched off; whatever happens, undo it
        bus->enable(true);
    }
    plugin->enableAllBuses();
    plugin->disableNonMainBuses();
    // These two results are ignored because whether the detours are accepted does not matter. Only
    // the final restore must succeed.
    plugin->setBusesLayout(layout(Set::mono(), Set::mono()));
    plugin->setBusesLayout(layout(Set::mono(), Set::stereo()));
    ASSERT_TRUE(plugin->setBusesLayout(initial));
    EXPECT_EQ(plugin->getBusesLayout(), initial);

    // Nothing of the detour is left: the output matches a freshly loaded instance's bit for bit.
    plugin->prepareToPlay(48000.0, 512);
    auto random = testRandom();
    const Signal input = noise(2, 24000, 0.3f, random);
    auto fresh = loadPlugin(kind());
    // firstDifference gives -1 only when channel counts, lengths and every sample agree. Any state
    // left behind by the detour would therefore show up as a difference.
    EXPECT_EQ(firstDifference(process(*plugin, input, {512}), process(*fresh, input, {512})), -1);
}

CDV_INSTANTIATE_HOST_SUITE(LayoutTest);

} // namespace
