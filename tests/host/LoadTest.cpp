// The built plug-in as a host first meets it: its parameters, and audio at the common rates.
#include "PluginHost.h"

#include <algorithm>

using namespace cdvhost;

namespace
{

class LoadTest : public HostTest
{
};

TEST_P(LoadTest, ShowsTheElevenParametersInOrderWithNamesAndDefaults)
{
    auto plugin = loadPlugin(kind());
    const auto params = parameters(*plugin); // found by name
    const auto& listed = plugin->getParameters();
    if (isVst3())
    {
        // In the host's order, and the bypass switch the host maps is the plug-in's own. Behind
        // them the factory programs' program change, which no host automates.
        ASSERT_EQ(listed.size(), kNumParameters + 1);
        for (int i = 0; i < kNumParameters; ++i)
        {
            EXPECT_EQ(listed[i], params[static_cast<size_t>(i)]) << kParameters[i].name;
            EXPECT_TRUE(listed[i]->isAutomatable()) << kParameters[i].name;
        }
        EXPECT_EQ(listed[kNumParameters]->getName(100), "Program");
        EXPECT_FALSE(listed[kNumParameters]->isAutomatable());
    }
    else
    {
        // LV2 parameters have no order; the twelfth is the host's "enabled" port, a second
        // "Bypass".
        ASSERT_EQ(listed.size(), kNumParameters + 1);
        EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                                [](auto* p) { return p->getName(100) == "Bypass"; }),
                  2);
    }
    EXPECT_NE(plugin->getBypassParameter(), nullptr);

    for (int i = 0; i < kNumParameters; ++i)
    {
        SCOPED_TRACE(kParameters[i].name);
        const auto& entry = kParameters[i];
        auto* p = params[static_cast<size_t>(i)];
        EXPECT_NEAR(p->getDefaultValue(), toNormalised(i, entry.defaultValue), 1e-6f);
        EXPECT_NEAR(p->getValue(), toNormalised(i, entry.defaultValue), 1e-6f);
        EXPECT_EQ(p->isDiscrete(), entry.discrete);
        EXPECT_EQ(p->getCurrentValueAsText().toStdString(),
                  isVst3() ? entry.vst3DefaultText : entry.lv2DefaultText);
    }
}

// Whatever copies are installed in ~/.vst3, ~/.lv2 or the system folders, the host runs the
// binary this build made, and no other copy of the plug-in.
TEST_P(LoadTest, RunsTheBinaryThisBuildMade)
{
    auto plugin = loadPlugin(kind());
    const auto mapped = mappedPluginBinaries();
    std::set<std::string> ours{builtBinary(PluginKind::vst3)};
#if JUCE_PLUGINHOST_LV2
    ours.insert(builtBinary(PluginKind::lv2));
#endif
    EXPECT_EQ(mapped.count(builtBinary(kind())), 1u) << builtBinary(kind()) << " is not loaded";
    for (const auto& binary : mapped)
        EXPECT_EQ(ours.count(binary), 1u) << "a copy from elsewhere is loaded: " << binary;
}

TEST_P(LoadTest, ReportsNoLatencyAndItsTail)
{
    auto plugin = loadPlugin(kind());
    process(*plugin, makeSignal(2, 512), {512}); // LV2 reports latency through an output port
    EXPECT_EQ(plugin->getLatencySamples(), 0);
    EXPECT_FALSE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
    if (isVst3()) // the framework's LV2 host does not read a tail
    {
        EXPECT_NEAR(plugin->getTailLengthSeconds(), 8.0, 1.0 / 48000.0);
    }
}

TEST_P(LoadTest, ProcessesMonoAndStereoAtCommonRates)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        for (const int channels : {1, 2})
        {
            SCOPED_TRACE(juce::String(rate) + " Hz, " + juce::String(channels) + " channel(s)");
            auto plugin = loadPlugin(kind(), rate, 512);
            // The LV2 ports are stereo only: a host feeds a mono track to both.
            const int busChannels = isVst3() ? channels : 2;
            const auto set =
                busChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            plugin->releaseResources();
            ASSERT_TRUE(plugin->setBusesLayout(layout(set, set)));
            plugin->prepareToPlay(rate, 512);
            ASSERT_EQ(plugin->getTotalNumOutputChannels(), busChannels);

            // A quarter second of tone, then half a second of silence for the reverb's tail.
            const int toneLength = static_cast<int>(rate / 4);
            Signal input = sine(busChannels, toneLength, 220.0, rate, 0.3f);
            for (auto& channel : input)
                channel.resize(static_cast<size_t>(3 * toneLength), 0.0f);
            const Signal output = process(*plugin, input, {512});

            ASSERT_TRUE(allFinite(output));
            EXPECT_LT(peak(output), kSafetyBound);
            EXPECT_GT(rms(slice(output, 0, toneLength)), 0.01f);
            // The tail proves the audio went through the effect rather than around it.
            EXPECT_GT(rms(slice(output, 2 * toneLength, toneLength)), 1e-4f);
        }
    }
}

CDV_INSTANTIATE_HOST_SUITE(LoadTest);

} // namespace
