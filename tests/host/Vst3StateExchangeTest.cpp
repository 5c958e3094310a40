// A project saved on one platform opens on the other: the state the VST3 hands its host on
// Linux loads in the Windows VST3 and the other way round. tests/windows/state_exchange.sh runs
// these two steps in the Linux and the Windows host (under Wine): each saves its files into a
// folder of its own (CINDERVALE_STATE_EXCHANGE_SAVE), then each loads the other's
// (CINDERVALE_STATE_EXCHANGE_LOAD); the script also compares the two platforms' files byte for
// byte. The other suites leave these steps out.
#include "PluginHost.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cdvhost;

namespace
{

// Distinctive settings of all eleven parameters, in plain values: every continuous one off its
// default and off the whole percent, a voicing other than the first, the switches both ways.
struct Settings
{
    const char* name;
    float plain[kNumParameters];
};
const Settings kSettings[] = {
    {"lead", {6.0f, 0.0f, 37.3f, 81.6f, 12.4f, 66.6f, -7.3f, 42.2f, 1.0f, 33.3f, 1.0f}},
    {"bypassed", {10.0f, 1.0f, 90.1f, 5.5f, 77.7f, 12.1f, 6.5f, 0.7f, 0.0f, 61.9f, 0.0f}},
};

constexpr int kRenderSamples = 24000; // half a second at 48 kHz

// A stream a host keeps a state in.
class MemoryStream final : public Steinberg::IBStream
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override
    {
        const size_t n = std::min(bytes.size() - position, static_cast<size_t>(numBytes));
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<Steinberg::int32>(n);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override
    {
        const auto* from = static_cast<const char*>(buffer);
        if (bytes.size() < position + static_cast<size_t>(numBytes))
            bytes.resize(position + static_cast<size_t>(numBytes));
        std::copy(from, from + numBytes, bytes.begin() + static_cast<long>(position));
        position += static_cast<size_t>(numBytes);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode,
                                       Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekSet   ? 0
                          : mode == kIBSeekCur ? static_cast<Steinberg::int64>(position)
                                               : static_cast<Steinberg::int64>(bytes.size());
        if (base + pos < 0)
            return Steinberg::kInvalidArgument;
        position = static_cast<size_t>(base + pos);
        if (result != nullptr)
            *result = static_cast<Steinberg::int64>(position);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
    {
        *pos = static_cast<Steinberg::int64>(position);
        return Steinberg::kResultOk;
    }

    std::vector<char> bytes;
    size_t position = 0;
};

// What the plug-in's component saves: the state every VST3 host keeps in its projects (the
// framework's host wraps it with the controller's state in its own blob).
std::string componentState(juce::AudioPluginInstance& plugin)
{
    struct Finder : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client(const VST3Client& client) override
        {
            component = client.getIComponentPtr();
        }
    } finder;
    plugin.getExtensions(finder);
    MemoryStream stream;
    if (finder.component == nullptr || finder.component->getState(&stream) != Steinberg::kResultOk)
        ADD_FAILURE() << "the component gives no state";
    return std::string(stream.bytes.begin(), stream.bytes.end()); // shows as text on failure
}

// Deterministic input computed the same way everywhere (no maths library): decaying bursts of
// noise, a little different on each side.
Signal plucks()
{
    Signal s = makeSignal(2, kRenderSamples);
    for (size_t c = 0; c < s.size(); ++c)
    {
        uint32_t seed = 12345u + 777u * static_cast<uint32_t>(c);
        float envelope = 0.0f;
        for (size_t i = 0; i < s[c].size(); ++i)
        {
            if (i % 6000 == 0)
                envelope = 0.5f;
            envelope *= 0.9993f;
            seed = seed * 1664525u + 1013904223u;
            s[c][i] = envelope * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        }
    }
    return s;
}

const std::vector<int> kRenderBlocks = {512, 129, 512, 7};

struct Loaded
{
    std::vector<float> values;
    std::vector<std::string> texts;
    std::string component; // the component's state saved again after the load
    Signal render;
};

// A new instance given the host's blob, as a host opening a project: what it shows, what it
// saves and how it sounds.
Loaded loadAndRender(const juce::MemoryBlock& hostState)
{
    auto plugin = loadPlugin(PluginKind::vst3);
    plugin->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    settle(*plugin);
    Loaded result;
    result.values = parameterValues(*plugin);
    for (auto* p : parameters(*plugin))
        result.texts.push_back(p->getCurrentValueAsText().toStdString());
    result.component = componentState(*plugin);
    result.render = process(*plugin, plucks(), kRenderBlocks);
    return result;
}

struct Saved
{
    juce::MemoryBlock hostState;
    std::string component;
    Loaded loaded; // the host's blob loaded into a new instance on this platform
};

// The settings made by hand through the host, then saved, and the blob loaded back here.
Saved saveHere(const Settings& settings)
{
    auto plugin = loadPlugin(PluginKind::vst3);
    const auto params = parameters(*plugin);
    std::vector<float> expected;
    for (int i = 0; i < kNumParameters; ++i)
    {
        expected.push_back(toNormalised(i, settings.plain[i]));
        params[static_cast<size_t>(i)]->setValue(expected.back());
    }
    settle(*plugin);
    expectSameSettings(parameterValues(*plugin), expected);

    Saved saved;
    plugin->getStateInformation(saved.hostState);
    saved.component = componentState(*plugin);
    saved.loaded = loadAndRender(saved.hostState);
    expectSameSettings(saved.loaded.values, expected);
    return saved;
}

juce::File folder(const char* variable)
{
    const char* path = std::getenv(variable);
    if (path == nullptr || *path == '\0')
        throw std::runtime_error(std::string("run by tests/windows/state_exchange.sh: no ") +
                                 variable);
    return juce::File(path);
}

juce::MemoryBlock bytesOf(const Signal& signal)
{
    juce::MemoryBlock block;
    for (const auto& channel : signal)
        block.append(channel.data(), channel.size() * sizeof(float));
    return block;
}

TEST(Vst3StateExchange, Save)
{
    const auto to = folder("CINDERVALE_STATE_EXCHANGE_SAVE");
    for (const auto& settings : kSettings)
    {
        SCOPED_TRACE(settings.name);
        const Saved saved = saveHere(settings);
        const juce::String name(settings.name);
        ASSERT_TRUE(to.getChildFile(name + ".host")
                        .replaceWithData(saved.hostState.getData(), saved.hostState.getSize()));
        ASSERT_TRUE(to.getChildFile(name + ".component")
                        .replaceWithData(saved.component.data(), saved.component.size()));
        const auto render = bytesOf(saved.loaded.render);
        ASSERT_TRUE(
            to.getChildFile(name + ".render").replaceWithData(render.getData(), render.getSize()));
    }
}

// The other platform's blob loads here to what this platform's own blob loads to: the same
// parameter values and texts, the same state saved again, the same sound, sample for sample,
// and the sound the other platform made of it.
TEST(Vst3StateExchange, Load)
{
    const auto from = folder("CINDERVALE_STATE_EXCHANGE_LOAD");
    for (const auto& settings : kSettings)
    {
        SCOPED_TRACE(settings.name);
        const juce::String name(settings.name);
        juce::MemoryBlock theirState, theirRender;
        ASSERT_TRUE(from.getChildFile(name + ".host").loadFileAsData(theirState));
        ASSERT_TRUE(from.getChildFile(name + ".render").loadFileAsData(theirRender));

        const Saved mine = saveHere(settings);
        const Loaded theirs = loadAndRender(theirState);
        EXPECT_EQ(theirs.values, mine.loaded.values);
        EXPECT_EQ(theirs.texts, mine.loaded.texts);
        EXPECT_EQ(theirs.component, mine.component);
        EXPECT_EQ(firstDifference(theirs.render, mine.loaded.render), -1);
        EXPECT_GT(rms(theirs.render), 0.01f);
        EXPECT_TRUE(bytesOf(theirs.render) == theirRender)
            << "the sound differs from the one the other platform made of its state";
    }
}

} // namespace
