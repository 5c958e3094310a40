// Sample rates from 8 to 384 kHz and every kind of block a host may send.
#include "PluginHost.h"

using namespace cdvhost;

namespace
{

class RateAndBlockTest : public HostTest
{
protected:
    // A second of noise with a few clicks in it, and random settings for every parameter but
    // bypass, the same for every instance of one test.
    Signal testSignal(std::mt19937& random, int length)
    {
        Signal s = noise(2, length, 0.2f, random);
        for (int i = 0; i < length; i += length / 5)
            s[0][static_cast<size_t>(i)] = s[1][static_cast<size_t>(i)] = 0.9f;
        return s;
    }
};

TEST_P(RateAndBlockTest, EveryRateFrom8To384kHz)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind(), 44100.0, 512);
    for (const double rate :
         {8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0})
    {
        SCOPED_TRACE(juce::String(rate) + " Hz");
        plugin->releaseResources();
        plugin->prepareToPlay(rate, 512);
        // A quarter second of signal, then a quarter second for the tail.
        const int length = static_cast<int>(rate / 4);
        Signal input = testSignal(random, length);
        for (auto& channel : input)
            channel.resize(static_cast<size_t>(2 * length), 0.0f);
        const Signal output = process(*plugin, input, {512});
        ASSERT_TRUE(allFinite(output));
        EXPECT_LT(peak(output), kSafetyBound);
        EXPECT_GT(rms(slice(output, 0, length)), 0.01f);
        EXPECT_GT(rms(slice(output, length, length)), 1e-5f);
    }
}

// However the host cuts a long signal into blocks, prepared for whichever size, the output is
// the same to the bit: the control grid and every smoother run on across blocks.
TEST_P(RateAndBlockTest, OutputDoesNotDependOnTheBlockSplit)
{
    auto random = testRandom();
    const int length = 48000;
    const Signal input = testSignal(random, length);
    std::vector<float> settings;
    for (int i = 0; i < kNumParameters; ++i)
        settings.push_back(
            i == bypassIndex ? 0.0f : std::uniform_real_distribution<float>(0.0f, 1.0f)(random));

    const auto run = [&](int preparedSize, const std::vector<int>& blocks)
    {
        auto plugin = loadPlugin(kind(), 48000.0, preparedSize);
        const auto params = parameters(*plugin);
        for (size_t i = 0; i < params.size(); ++i)
            params[i]->setValue(settings[i]);
        return process(*plugin, input, blocks);
    };

    const Signal reference = run(4096, {4096});
    ASSERT_TRUE(allFinite(reference));
    // Random settings can be quiet (low output gain, a quiet voicing); the check is only that
    // the comparison below is not between two silences.
    EXPECT_GT(rms(reference), 1e-4f);
    const struct
    {
        int prepared;
        std::vector<int> blocks;
    } cases[] = {{1, {1}},
                 {17, {17}},
                 {441, {441}},
                 {4096, {0, 1, 7, 4096, 0, 7, 1, 4096, 4096, 1}},
                 {441, {7, 0, 441, 1, 0, 0, 441, 17}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("prepared for " + std::to_string(c.prepared) + ", blocks " +
                     ::testing::PrintToString(c.blocks));
        EXPECT_EQ(firstDifference(run(c.prepared, c.blocks), reference), -1);
    }
}

CDV_INSTANTIATE_HOST_SUITE(RateAndBlockTest);

} // namespace
