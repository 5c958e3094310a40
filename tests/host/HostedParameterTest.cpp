// Parameters as a host uses them: texts, automation at any rate and from two threads, bypass.
#include "PluginHost.h"

#include <atomic>
#include <thread>

using namespace cdvhost;

namespace
{

class ParameterTest : public HostTest
{
};

struct TextCase
{
    int index;
    float plain;
    const char* text;
};

// Value to text as the VST3 host shows it.
const TextCase kVst3Texts[] = {
    {presetIndex, 7.0f, "Classic Electric Clean"},
    {presetIndex, 11.0f, "Aggressive Funk / Tight Rhythm"},
    {bypassIndex, 0.0f, "Off"},
    {bypassIndex, 1.0f, "On"},
    {ns1Index, 25.0f, "25 %"},
    {ns1Index, 12.5f, "12 %"},
    {ns1Index, 13.5f, "14 %"},
    {qualityIndex, 99.6f, "100 %"},
    {aggressionIndex, 50.0f, "Neutral"},
    {aggressionIndex, 49.5f, "Neutral"},
    {aggressionIndex, 48.5f, "Soft 4"},
    {aggressionIndex, 51.0f, "Bite +2"},
    {aggressionIndex, 100.0f, "Bite +100"},
    {aggressionIndex, 0.0f, "Soft 100"},
    {levelerIndex, 40.0f, "40 %"},
    {outputIndex, 0.0f, "0.0 dB"},
    {outputIndex, 0.1f, "+0.1 dB"},
    {outputIndex, -6.0f, "-6.0 dB"},
    {outputIndex, 12.0f, "+12.0 dB"},
    {outputIndex, -24.0f, "-24.0 dB"},
    {reverbMixIndex, 0.0f, "0 %"},
    {reverbOnIndex, 0.0f, "Off"},
    {delayMixIndex, 100.0f, "100 %"},
    {delayOnIndex, 1.0f, "On"},
};

// Text to value as the VST3 host reads what a user typed.
const TextCase kVst3Readings[] = {
    {presetIndex, 7.0f, "Classic Electric Clean"},
    {presetIndex, 0.0f, "classic electric clean"},
    {bypassIndex, 1.0f, "YES"},
    {bypassIndex, 1.0f, "1"},
    {bypassIndex, 0.0f, "off"},
    {bypassIndex, 0.0f, "0"},
    {ns1Index, 25.0f, "25 %"},
    {ns1Index, 100.0f, "150 %"},
    {ns1Index, 0.0f, "-20"},
    {qualityIndex, 13.0f, "1e3"},
    {aggressionIndex, 30.0f, "30"},
    {aggressionIndex, 0.0f, "Bite +20"},
    {levelerIndex, 0.0f, "abc"},
    {outputIndex, 3.5f, "+3.5 dB"},
    {outputIndex, -6.0f, "-6 dB"},
    {outputIndex, 12.0f, "+20 dB"},
    {reverbMixIndex, 62.5f, "62.5"},
    {reverbOnIndex, 0.0f, "false"},
    {delayMixIndex, 15.0f, "15 %"},
    {delayOnIndex, 1.0f, "true"},
};

TEST_P(ParameterTest, EveryParameterTextBothWays)
{
    auto plugin = loadPlugin(kind());
    const auto params = parameters(*plugin);
    if (isVst3())
    {
        for (const auto& c : kVst3Texts)
            EXPECT_EQ(params[static_cast<size_t>(c.index)]
                          ->getText(toNormalised(c.index, c.plain), 100)
                          .toStdString(),
                      c.text)
                << kParameters[c.index].name << " at " << c.plain;
        for (const auto& c : kVst3Readings)
            EXPECT_NEAR(params[static_cast<size_t>(c.index)]->getValueForText(c.text),
                        toNormalised(c.index, c.plain), 1e-6f)
                << kParameters[c.index].name << " from \"" << c.text << "\"";
    }
    else
    {
        // LV2 has no value-text call: the host shows the metadata's labels for the preset
        // and the switches, plain numbers for the rest.
        for (int i = 0; i < 12; ++i)
        {
            EXPECT_EQ(params[presetIndex]
                          ->getText(toNormalised(presetIndex, float(i)), 100)
                          .toStdString(),
                      kPresetNames[i]);
            EXPECT_NEAR(params[presetIndex]->getValueForText(kPresetNames[i]),
                        toNormalised(presetIndex, float(i)), 1e-6f);
        }
        // (The host's bypass is the "enabled" port, which has no labels of its own.)
        for (const int index : {reverbOnIndex, delayOnIndex})
        {
            EXPECT_EQ(params[static_cast<size_t>(index)]->getText(0.0f, 100).toStdString(), "Off");
            EXPECT_EQ(params[static_cast<size_t>(index)]->getText(1.0f, 100).toStdString(), "On");
            EXPECT_EQ(params[static_cast<size_t>(index)]->getValueForText("On"), 1.0f);
            EXPECT_EQ(params[static_cast<size_t>(index)]->getValueForText("Off"), 0.0f);
        }
        for (const int index : {ns1Index, qualityIndex, aggressionIndex, levelerIndex, outputIndex,
                                reverbMixIndex, delayMixIndex})
        {
            EXPECT_EQ(params[static_cast<size_t>(index)]
                          ->getText(toNormalised(index, 10.5f), 100)
                          .toStdString(),
                      "10.5");
            EXPECT_NEAR(params[static_cast<size_t>(index)]->getValueForText("6.5"),
                        toNormalised(index, 6.5f), 1e-6f);
        }
    }
}

float randomSetting(std::mt19937& random)
{
    // Extremes come up often: they are where ranges and switches break.
    const int pick = std::uniform_int_distribution<int>(0, 5)(random);
    return pick == 0   ? 0.0f
           : pick == 1 ? 1.0f
                       : std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

// Every parameter, bypass included, moves at every block; blocks of 512 samples, then blocks of
// 7 samples with several moves between two blocks.
TEST_P(ParameterTest, RandomValuesAtBlockAndSubBlockRate)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind());
    const auto params = parameters(*plugin);
    const Signal input = noise(2, 48000, 0.4f, random);
    Signal output = makeSignal(2, 0);

    const auto runBlocks = [&](int blockSize, int movesPerBlock)
    {
        for (size_t pos = 0; pos + static_cast<size_t>(blockSize) <= input[0].size();
             pos += static_cast<size_t>(blockSize))
        {
            for (int m = 0; m < movesPerBlock; ++m)
                for (auto* p : params)
                    p->setValue(randomSetting(random));
            const Signal out =
                process(*plugin, slice(input, static_cast<int>(pos), blockSize), {blockSize});
            for (size_t c = 0; c < 2; ++c)
                output[c].insert(output[c].end(), out[c].begin(), out[c].end());
        }
    };
    runBlocks(512, 1);
    runBlocks(7, 3);
    ASSERT_TRUE(allFinite(output));
    EXPECT_LT(peak(output), kSafetyBound);
    EXPECT_GT(rms(output), 0.01f);
}

// The host automates from its audio thread while the user moves controls on the message thread.
TEST_P(ParameterTest, ChangesFromTheMessageAndAudioThreadsAtOnce)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind());
    const auto params = parameters(*plugin);
    const Signal input = noise(2, 512, 0.4f, random);
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&, seed = random()]
        {
            std::mt19937 audioRandom(seed);
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            while (!stop.load() || blocks.load() < 200)
            {
                for (int i = 0; i < 3; ++i)
                    params[audioRandom() % params.size()]->setValue(randomSetting(audioRandom));
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom(c, 0, input[static_cast<size_t>(c)].data(), 512);
                {
                    const juce::ScopedLock lock(plugin->getCallbackLock());
                    plugin->processBlock(buffer, midi);
                }
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        if (!std::isfinite(buffer.getSample(c, i)) ||
                            std::abs(buffer.getSample(c, i)) >= kSafetyBound)
                            failed = true;
                ++blocks;
            }
        });

    for (int round = 0; round < 100; ++round)
    {
        for (auto* p : params)
            p->setValueNotifyingHost(randomSetting(random));
        pumpMessages(5);
    }
    stop = true;
    audio.join();
    EXPECT_FALSE(failed.load());

    // Quiet again: what the host sets last is what the plug-in holds.
    std::vector<float> last;
    for (int i = 0; i < kNumParameters; ++i)
    {
        params[static_cast<size_t>(i)]->setValue(randomValue(i, random));
        last.push_back(params[static_cast<size_t>(i)]->getValue());
    }
    settle(*plugin);
    settle(*plugin);
    for (int i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(params[static_cast<size_t>(i)]->getValue(), last[static_cast<size_t>(i)])
            << kParameters[i].name;
}

// With the host's bypass on, once the fade has finished the output is the input, bit for bit
// (a mono input on both sides of a stereo output); switched off again, the effect comes back.
TEST_P(ParameterTest, HostBypassPassesTheInputOnceFaded)
{
    using Set = juce::AudioChannelSet;
    auto random = testRandom();
    const struct
    {
        Set in, out;
    } cases[] = {
        {Set::stereo(), Set::stereo()}, {Set::mono(), Set::stereo()}, {Set::mono(), Set::mono()}};
    for (const auto& c : cases)
    {
        if (!isVst3() && c.in != Set::stereo())
            continue; // the LV2 ports are stereo only
        SCOPED_TRACE((c.in.getDescription() + " to " + c.out.getDescription()).toStdString());
        auto plugin = loadPlugin(kind());
        plugin->releaseResources();
        ASSERT_TRUE(plugin->setBusesLayout(layout(c.in, c.out)));
        plugin->prepareToPlay(48000.0, 512);
        process(*plugin, noise(c.in.size(), 24000, 0.4f, random), {512});

        bypassParameter(*plugin).setValue(1.0f);
        const Signal input = noise(c.in.size(), 48000, 0.4f, random);
        Signal expected = input;
        expected.resize(static_cast<size_t>(c.out.size()), input[0]);
        const Signal output = process(*plugin, input, {512});
        const int faded = 24000; // the fade takes a few tens of milliseconds
        EXPECT_EQ(firstDifference(slice(output, faded, 24000), slice(expected, faded, 24000)), -1);
        EXPECT_NE(firstDifference(slice(output, 0, 512), slice(expected, 0, 512)), -1);

        bypassParameter(*plugin).setValue(0.0f);
        const Signal after = process(*plugin, input, {512});
        EXPECT_NE(firstDifference(slice(after, faded, 24000), slice(expected, faded, 24000)), -1);
        EXPECT_TRUE(allFinite(after));
    }
}

CDV_INSTANTIATE_HOST_SUITE(ParameterTest);

} // namespace
