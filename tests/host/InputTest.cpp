// Whatever arrives at the input, the output stays finite and within the safety bound.
#include "PluginHost.h"

#include <cmath>
#include <limits>

using namespace cdvhost;

namespace
{

class InputTest : public HostTest
{
};

void expectFiniteAndBounded(const Signal& output)
{
    ASSERT_TRUE(allFinite(output));
    EXPECT_LT(peak(output), kSafetyBound);
}

TEST_P(InputTest, NoiseThroughEveryVoicing)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind());
    for (int preset = 0; preset < 12; ++preset)
    {
        SCOPED_TRACE(kPresetNames[preset]);
        setPlain(*plugin, presetIndex, static_cast<float>(preset));
        for (const int index : {ns1Index, qualityIndex, aggressionIndex, levelerIndex})
            setPlain(*plugin, index, std::uniform_real_distribution<float>(0.0f, 100.0f)(random));
        // Full-scale noise with the output gain at its top tests the safety stage too.
        setPlain(*plugin, outputIndex, preset % 2 == 0 ? 12.0f : 0.0f);
        const Signal output = process(*plugin, noise(2, 24000, 1.0f, random), {512});
        expectFiniteAndBounded(output);
        EXPECT_GT(rms(output), 0.01f);
    }
}

TEST_P(InputTest, ImpulseThenThirtySecondsOfSilence)
{
    auto plugin = loadPlugin(kind());
    setPlain(*plugin, reverbMixIndex, 100.0f);
    setPlain(*plugin, delayMixIndex, 100.0f);
    const int rate = 48000;
    Signal input = makeSignal(2, 31 * rate);
    input[0][0] = input[1][0] = 1.0f;
    const Signal output = process(*plugin, input, {512});
    expectFiniteAndBounded(output);
    EXPECT_GT(rms(slice(output, 0, rate)), 1e-4f);
    // Reverb and echoes have died away; nothing keeps ringing or creeps back.
    EXPECT_LT(peak(slice(output, 30 * rate, rate)), 1e-6f);
}

TEST_P(InputTest, DirectCurrent)
{
    auto plugin = loadPlugin(kind());
    for (const float level : {0.5f, -1.0f})
    {
        const Signal output = process(*plugin, makeSignal(2, 96000, level), {512});
        expectFiniteAndBounded(output);
    }
}

Signal withBurst(const Signal& clean, int start, int length, bool finiteOnly)
{
    const float burst[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 1e30f,
                           -std::numeric_limits<float>::infinity(), -1e30f};
    Signal input = clean;
    for (auto& channel : input)
        for (int i = 0; i < length; i += 3)
            channel[static_cast<size_t>(start + i)] =
                finiteOnly ? (i % 2 == 0 ? 1e30f : -1e30f) : burst[(i / 3) % 5];
    return input;
}

// A burst of NaN, infinities and huge values in the middle of clean input: the burst never
// reaches the output, and from the next block on the output is the plug-in's normal sound
// again (compared block by block, by level, with an instance that never saw the burst).
TEST_P(InputTest, CleanOutputReturnsWithinOneBlockAfterANonFiniteBurst)
{
    auto random = testRandom();
    const int block = 512;
    const int burstBlock = 40;
    const int blocks = 120;
    const Signal clean = noise(2, blocks * block, 0.3f, random);

    auto plugin = loadPlugin(kind());
    auto reference = loadPlugin(kind());
    const Signal output =
        process(*plugin, withBurst(clean, burstBlock * block, block, false), {block});
    const Signal expected = process(*reference, clean, {block});
    expectFiniteAndBounded(output);

    for (int b = burstBlock + 1; b < blocks; ++b)
    {
        SCOPED_TRACE("block " + std::to_string(b - burstBlock) + " after the burst");
        const float got = rms(slice(output, b * block, block));
        const float want = rms(slice(expected, b * block, block));
        ASSERT_GT(want, 0.01f);
        EXPECT_NEAR(20.0f * std::log10(got / want), 0.0f, 6.0f);
    }
}

// Huge but finite input (+600 dB) is no fault of the signal path: its echoes ring on at that
// level, but the output stays strictly inside the bound the whole time.
TEST_P(InputTest, HugeFiniteBurstStaysWithinTheBound)
{
    auto random = testRandom();
    const Signal clean = noise(2, 48000, 0.3f, random);
    auto plugin = loadPlugin(kind());
    expectFiniteAndBounded(process(*plugin, withBurst(clean, 4096, 512, true), {512}));
}

CDV_INSTANTIATE_HOST_SUITE(InputTest);

} // namespace
