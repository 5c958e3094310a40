// Creation, destruction, preparation and release in the orders hosts use them.
#include "PluginHost.h"

#include <cmath>

using namespace cdvhost;

namespace
{

class LifeCycleTest : public HostTest
{
};

// The plug-in settles to the same sound as a freshly loaded one: the smoothed controls and the
// level statistics may start elsewhere after a re-preparation, so compare the settled second
// half by its level and by the level of the difference.
void expectSettlesLikeFresh(PluginKind kind, juce::AudioPluginInstance& plugin, double rate,
                            const Signal& input)
{
    const Signal output = process(plugin, input, {512});
    auto fresh = loadPlugin(kind, rate, 512);
    const Signal reference = process(*fresh, input, {512});
    ASSERT_TRUE(allFinite(output));
    EXPECT_LT(peak(output), kSafetyBound);

    const int half = static_cast<int>(input[0].size() / 2);
    const Signal a = slice(output, half, half);
    const Signal b = slice(reference, half, half);
    Signal difference = a;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            difference[c][i] -= b[c][i];
    EXPECT_NEAR(20.0f * std::log10(rms(a) / rms(b)), 0.0f, 0.5f);
    EXPECT_LT(rms(difference), 0.25f * rms(b));
}

TEST_P(LifeCycleTest, ManyInstancesComeAndGo)
{
    auto random = testRandom();
    const Signal input = noise(2, 2048, 0.3f, random);
    for (int round = 0; round < 12; ++round)
    {
        auto plugin = loadPlugin(kind());
        ASSERT_TRUE(allFinite(process(*plugin, input, {512})));
    }

    // Several alive at once, each with its own state.
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> alive;
    for (int i = 0; i < 6; ++i)
        alive.push_back(loadPlugin(kind()));
    for (int i = 0; i < 6; ++i)
        setPlain(*alive[static_cast<size_t>(i)], presetIndex, static_cast<float>(2 * i));
    std::vector<Signal> outputs;
    for (auto& plugin : alive)
        outputs.push_back(process(*plugin, input, {512}));
    for (const auto& output : outputs)
    {
        EXPECT_TRUE(allFinite(output));
        EXPECT_GT(rms(output), 0.01f);
    }
    EXPECT_NE(firstDifference(outputs[0], outputs[1]), -1); // different voicings sound different
    // Destroyed in another order than created.
    alive.erase(alive.begin() + 2);
    alive.erase(alive.begin());
    for (auto& plugin : alive)
        EXPECT_TRUE(allFinite(process(*plugin, input, {512})));
}

TEST_P(LifeCycleTest, PrepareAgainWithoutRelease)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind(), 48000.0, 512);
    process(*plugin, noise(2, 24000, 0.5f, random), {512});
    plugin->prepareToPlay(48000.0, 256);
    plugin->prepareToPlay(48000.0, 512);
    expectSettlesLikeFresh(kind(), *plugin, 48000.0, noise(2, 48000, 0.3f, random));
}

TEST_P(LifeCycleTest, NewSampleRateMidStream)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind(), 44100.0, 512);
    process(*plugin, noise(2, 22050, 0.5f, random), {512});
    plugin->prepareToPlay(96000.0, 512);
    expectSettlesLikeFresh(kind(), *plugin, 96000.0, noise(2, 96000, 0.3f, random));
}

TEST_P(LifeCycleTest, ReleaseThenPrepareAndProcessAgain)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind(), 48000.0, 512);
    process(*plugin, noise(2, 24000, 0.5f, random), {512});
    plugin->releaseResources();
    plugin->releaseResources();
    plugin->prepareToPlay(48000.0, 512);
    expectSettlesLikeFresh(kind(), *plugin, 48000.0, noise(2, 48000, 0.3f, random));
}

CDV_INSTANTIATE_HOST_SUITE(LifeCycleTest);

} // namespace
