#include "RealtimeShim.h"
#include "RealtimeSweep.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The built VST3 loaded through the framework's hosting classes, as a host would. The count covers
// the host's processBlock call: the framework's hosting layer, the plug-in's VST3 wrapper and our
// processBlock. The framework does some work of its own there on every block (the wrapper allocates
// and frees a small buffer map and takes the processor's callback lock, the hosting layer takes
// locks of its own: one allocation and four locks in all), so the check is differential: a block of
// no samples, which our processBlock returns from at once, measures the framework's share, and
// every block of audio, for every voicing and switch setting, must do exactly that and nothing
// more, down to the same locks in the same order. The processor linked in on its own is held to
// zero in ProcessorRealtimeTest.cpp.
namespace
{
juce::String pluginPath()
{
    if (const char* env = std::getenv("CINDERVALE_VST3"))
        return env;
    return CINDERVALE_VST3_PATH;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, pluginPath());
    if (types.isEmpty())
    {
        error = "no plug-in found in " + pluginPath();
        return nullptr;
    }
    auto plugin = format.createInstanceFromDescription(*types[0], 48000.0,
                                                       cdvtest::rt::kPreparedBlock, error);
    cdvtest::rt::watchLoadedModules();
    return plugin;
}

// A block of no samples, built ahead so that running it allocates nothing on the host's side.
struct EmptyBlock
{
    explicit EmptyBlock(int channels) : buffer(channels, 0) {}
    void run(juce::AudioProcessor& proc) { proc.processBlock(buffer, midi); }

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// A stream into fixed storage, so that writing to it allocates nothing on the host's side.
class FixedStream : public Steinberg::IBStream
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API read(void*, Steinberg::int32, Steinberg::int32* n) override
    {
        if (n != nullptr)
            *n = 0;
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API write(void* data, Steinberg::int32 numBytes,
                                        Steinberg::int32* written) override
    {
        const size_t n = std::min(size_t(numBytes), bytes.size() - size);
        std::memcpy(bytes.data() + size, data, n);
        size += n;
        if (written != nullptr)
            *written = Steinberg::int32(n);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64, Steinberg::int32,
                                       Steinberg::int64* result) override
    {
        if (result != nullptr)
            *result = Steinberg::int64(size);
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = Steinberg::int64(size);
        return Steinberg::kResultOk;
    }

    std::array<unsigned char, 1 << 16> bytes{};
    size_t size = 0;
};

struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet in;
    juce::AudioChannelSet out;
};
} // namespace

// Allocations and locks made inside the loaded module reach the shim: saving the state
// allocates and takes the parameter tree's lock inside the plug-in, and the shim sees both.
TEST(HostedVst3Realtime, ShimSeesInsideTheLoadedModule)
{
    juce::String error;
    auto plugin = loadPlugin(error);
    ASSERT_NE(plugin, nullptr) << error;
    ASSERT_TRUE(cdvtest::rt::shimIsLive());
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client(const VST3Client& client) override
        {
            component = client.getIComponentPtr();
        }
    } finder;
    plugin->getExtensions(finder);
    auto* component = finder.component;
    ASSERT_NE(component, nullptr);

    FixedStream stream;
    cdvtest::rt::Counts counts;
    {
        cdvtest::rt::ArmedScope scope;
        component->getState(&stream);
        counts = scope.counts();
    }
    ASSERT_GE(stream.size, 9u);
    // Our own state blob came out of the module, so our code ran under the count.
    EXPECT_EQ(std::memcmp(stream.bytes.data(), "VC2!", 4), 0);
    EXPECT_GT(counts.allocations, 0);
    EXPECT_GT(counts.locks, 0);
}

TEST(HostedVst3Realtime, BlocksDoNothingBeyondTheFrameworksShare)
{
    const LayoutCase layouts[] = {
        {"stereo to stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()},
        {"mono to mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()},
        {"mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()},
    };
    for (const auto& layoutCase : layouts)
    {
        SCOPED_TRACE(layoutCase.name);
        juce::String error;
        auto plugin = loadPlugin(error);
        ASSERT_NE(plugin, nullptr) << error;
        ASSERT_TRUE(cdvtest::rt::shimIsLive()); // else a clean sweep would prove nothing
        // The eleven, then the factory programs' program-change parameter, which no sweep moves.
        ASSERT_EQ(plugin->getParameters().size(), cdv::kNumParameters + 1);
        EXPECT_EQ(plugin->getParameters()[static_cast<int>(cdv::Parameter::preset)]->getName(64),
                  "Preset");
        EXPECT_EQ(plugin->getParameters()[static_cast<int>(cdv::Parameter::delayOn)]->getName(64),
                  "Delay On");

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(layoutCase.in);
        layout.outputBuses.add(layoutCase.out);
        ASSERT_TRUE(plugin->setBusesLayout(layout));
        cdvtest::rt::SteadyPlayHead head;
        plugin->setPlayHead(&head);
        plugin->prepareToPlay(48000.0, cdvtest::rt::kPreparedBlock);

        const int ins = layoutCase.in.size();
        const int channels = std::max(ins, layoutCase.out.size());

        // The framework's own share, seen on a block our processBlock does nothing with.
        EmptyBlock emptyBlock(channels);
        emptyBlock.run(*plugin);
        cdvtest::rt::Counts framework;
        std::array<const void*, cdvtest::rt::kMaxRecordedLocks> frameworkLocks{};
        {
            cdvtest::rt::ArmedScope scope;
            emptyBlock.run(*plugin);
            framework = scope.counts();
            for (int i = 0; i < cdvtest::rt::kMaxRecordedLocks; ++i)
                frameworkLocks[size_t(i)] = scope.lockAddress(i);
        }
        ASSERT_LE(framework.locks, cdvtest::rt::kMaxRecordedLocks);
        std::printf("[ framework ] %s: %ld allocations, %ld frees, %ld locks per block\n",
                    layoutCase.name, framework.allocations, framework.frees, framework.locks);

        // Parameter changes reach the plug-in on an empty block outside the count, as a host
        // flushing parameters would; the first armed block then runs with the new values.
        const auto report = cdvtest::rt::sweepVoicingsAndSwitches(*plugin, ins, channels,
                                                                  [&] { emptyBlock.run(*plugin); });

        EXPECT_EQ(report.blocks, 12L * 8 * 8 * 3);
        cdvtest::rt::SweepReport beyond; // blocks doing other than the framework's share
        for (const auto& block : report.all)
            if (block.counts.allocations != framework.allocations ||
                block.counts.frees != framework.frees || block.counts.locks != framework.locks ||
                block.locks != frameworkLocks)
                beyond.offenders.push_back(block);
        EXPECT_EQ(beyond.offenders.size(), 0u) << beyond.describe();
        EXPECT_EQ(report.nonFinite, 0);
        EXPECT_GT(report.peak, 0.05f);

        plugin->releaseResources();
        plugin->setPlayHead(nullptr);
    }
}
