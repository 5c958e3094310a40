/*
 * Provides the shared helpers for the host tests. It loads the build's own VST3 binary, and its
 * LV2 binary when the host has LV2, through one set of format objects built on first use. Tests
 * call loadPlugin to get a prepared instance, build input with makeSignal, noise or sine, run it
 * through process, and judge the result with peak, rms, allFinite and firstDifference. Parameters
 * are found by name and compared in normalised form against the kParameters table, through
 * toNormalised, randomValue and expectSameSettings. Random streams come from testRandom, which
 * seeds each one from the run seed and the current test's name.
 */
#include "PluginHost.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#if JUCE_WINDOWS
// (psapi.h needs windows.h first; windows.h would define min and max as macros.)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <psapi.h>
#else
#include <unistd.h>
#endif

namespace cdvhost
{

// Each row gives the expected name, the plain minimum and maximum, the plain default, whether the
// value moves in whole steps, and the default's text as the VST3 and the LV2 host show it. Row
// order is the index order used by parameters(), setPlain and the index constants.
const ExpectedParameter kParameters[kNumParameters] = {
    {"Preset", 0.0f, 11.0f, 0.0f, true, "Classic Acoustic", "Classic Acoustic"},
    {"Bypass", 0.0f, 1.0f, 0.0f, true, "Off", "Off"},
    {"NS1 Guitar Clean", 0.0f, 100.0f, 0.0f, false, "0 %", "0"},
    {"Studio Quality", 0.0f, 100.0f, 25.0f, false, "25 %", "25"},
    {"Aggression", 0.0f, 100.0f, 50.0f, false, "Neutral", "50"},
    {"Pitch-Peak & Leveler", 0.0f, 100.0f, 40.0f, false, "40 %", "40"},
    {"Output Gain", -24.0f, 12.0f, 0.0f, false, "0.0 dB", "0"},
    {"Reverb Mix", 0.0f, 100.0f, 25.0f, false, "25 %", "25"},
    {"Reverb On", 0.0f, 1.0f, 1.0f, true, "On", "On"},
    {"Delay Mix", 0.0f, 100.0f, 15.0f, false, "15 %", "15"},
    {"Delay On", 0.0f, 1.0f, 1.0f, true, "On", "On"},
};

// One name per Preset step, 0 to 11, in step order. The first name equals the Preset default text
// in the table above.
const char* const kPresetNames[12] = {
    "Classic Acoustic",
    "Spanish / Flamenco Guitar",
    "Mizrahi Acoustic / Baglama Style",
    "Modern Pop Acoustic Strum",
    "Fingerpicking & Ballad Acoustic",
    "Hawaiian Lap Steel / Glide",
    "Mizrahi Electric Kaisar Lead",
    "Classic Electric Clean",
    "Afrobeat / Tropical Pluck Electric",
    "Neo-Soul / R&B Velvet Clean",
    "80s Studio Chorus Clean",
    "Aggressive Funk / Tight Rhythm",
};

namespace
{

// The run seed mixed into every testRandom stream. It stays 1 unless setRunSeed changes it.
uint32_t theSeed = 1;

constexpr const char* kLv2Uri = "urn:brambleforge:cindervale";

// Two levels above the module directory. Outside Windows, this folder is what the VST3 host is
// handed.
juce::File vst3Bundle()
{
    return juce::File(CINDERVALE_VST3_MODULE_DIR).getParentDirectory().getParentDirectory();
}

#if JUCE_PLUGINHOST_LV2
juce::File lv2Bundle()
{
    return juce::File(CINDERVALE_LV2_BUNDLE);
}

// lilv reads every bundle under ~/.lv2 and the system folders before any folder the host names,
// and keeps the first plug-in it meets with a URI: an installed copy would shadow the build's.
// So the LV2 host is made while HOME is a private folder whose .lv2 is the build's own LV2
// folder; the build's bundle is then met first, whatever else is installed. lilv reads the
// bundle's files when the plug-in is first used, so the folder stays for the process's life
// (it lies in the process's own temporary folder, see HostMain.cpp).
std::unique_ptr<juce::LV2PluginFormat> makeLv2FormatSeeingTheBuild()
{
    // A fixed name under the temporary folder, so a second call finds the same home. An existing
    // link is reused rather than made again.
    const auto home =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("lv2-home");
    const auto lv2Folder = home.getChildFile(".lv2");
    // Any failure throws, which also abandons the Formats being built.
    if (!home.createDirectory() ||
        (!lv2Folder.isSymbolicLink() &&
         !lv2Bundle().getParentDirectory().createSymbolicLink(lv2Folder, false)))
        throw std::runtime_error("cannot make " + lv2Folder.getFullPathName().toStdString());

    // HOME is replaced only around the format's construction. Afterwards it is put back, or
    // removed again if it was unset, so the rest of the process sees the real value.
    const char* realHome = std::getenv("HOME");
    const std::string savedHome = realHome != nullptr ? realHome : "";
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    auto format = std::make_unique<juce::LV2PluginFormat>();
    if (realHome != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    return format;
}
#endif

struct Formats
{
#if JUCE_PLUGINHOST_LV2
    // Initialised before the constructor body runs, so the LV2 format with its private HOME exists
    // before either plug-in is looked up. A throw here abandons the whole Formats object.
    std::unique_ptr<juce::LV2PluginFormat> lv2 = makeLv2FormatSeeingTheBuild();
#endif
    juce::VST3PluginFormat vst3;
    juce::PluginDescription vst3Description;
    juce::PluginDescription lv2Description;

    Formats()
    {
        // The VST3 host loads the very bundle it is given (on Windows, the module file inside
        // it: the framework's host leaves bundles to the DAW there).
        juce::OwnedArray<juce::PluginDescription> found;
#if JUCE_WINDOWS
        const juce::File vst3File(CINDERVALE_VST3_MODULE);
#else
        const juce::File vst3File = vst3Bundle();
#endif
        // Only the first type found is kept. An empty result throws, so no test runs without a
        // plug-in.
        vst3.findAllTypesForFile(found, vst3File.getFullPathName());
        if (found.isEmpty())
            throw std::runtime_error("no VST3 plug-in in " +
                                     vst3File.getFullPathName().toStdString());
        vst3Description = *found[0];
#if JUCE_PLUGINHOST_LV2

        found.clear();
        // Looked up by URI rather than by path; the private HOME decides which bundle answers.
        lv2->findAllTypesForFile(found, kLv2Uri);
        if (found.isEmpty())
            throw std::runtime_error("no LV2 plug-in " + std::string(kLv2Uri) + " in " +
                                     lv2Bundle().getFullPathName().toStdString());
        lv2Description = *found[0];
#endif
    }
};

// Built on first use and kept for the life of the process. If construction throws, the language
// retries it on the next call, so a later loadPlugin reports the failure again.
Formats& formats()
{
    static Formats instance;
    return instance;
}

} // namespace

const char* kindName(PluginKind kind)
{
    return kind == PluginKind::vst3 ? "VST3" : "LV2";
}

// Gives each parameterised test instance its VST3 or LV2 name.
std::string kindTestName(const ::testing::TestParamInfo<PluginKind>& info)
{
    return kindName(info.param);
}

uint32_t runSeed()
{
    return theSeed;
}

void setRunSeed(uint32_t seed)
{
    theSeed = seed;
}

// Each test gets a reproducible stream: the same run seed and test name always give the same
// sequence. Because the hash depends on the test's name, draws in one test do not shift another
// test's values. Outside a running test the name is empty, and only the run seed varies.
std::mt19937 testRandom()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
    // FNV-1a, so the mix does not depend on the standard library.
    uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    std::seed_seq seq{theSeed, hash};
    return std::mt19937(seq);
}

// A linear map from the table's plain range to 0..1, with no clamping. For example, Output Gain at
// 0 dB gives (0 + 24) / (12 + 24) = 24 / 36 ≈ 0.667.
float toNormalised(int index, float plain)
{
    const auto& entry = kParameters[index];
    return (plain - entry.minimum) / (entry.maximum - entry.minimum);
}

namespace
{
// Resolves links so that paths from the loader and from the build compare equal as strings. On
// POSIX, a path that cannot be resolved comes back unchanged. On Windows the result is also
// lowercased.
std::string realPath(const std::string& path)
{
#if JUCE_WINDOWS
    return juce::File(path).getLinkedTarget().getFullPathName().toLowerCase().toStdString();
#else
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
#endif
}
} // namespace

// The set keeps one entry per file, even though /proc/self/maps lists a library once for each
// mapped region.
std::set<std::string> mappedPluginBinaries()
{
    std::set<std::string> found;
#if JUCE_WINDOWS
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes))
        for (DWORD i = 0; i < bytes / sizeof(HMODULE); ++i)
        {
            wchar_t name[MAX_PATH];
            if (GetModuleFileNameW(modules[i], name, MAX_PATH) == 0)
                continue;
            const juce::File file{juce::String(name)};
            if (file.getFileName().equalsIgnoreCase("Cindervale.vst3"))
                found.insert(realPath(file.getFullPathName().toStdString()));
        }
    return found;
#endif
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        // The path is the rest of the line from its first slash. Anonymous mappings have no slash
        // and are skipped.
        const auto slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name == "Cindervale.so" || name == "libCindervale.so")
            found.insert(realPath(path));
    }
    return found;
}

// Resolved through realPath, like the entries of mappedPluginBinaries, so the two can be compared
// directly.
std::string builtBinary(PluginKind kind)
{
#if !JUCE_PLUGINHOST_LV2
    if (kind == PluginKind::lv2)
        throw std::runtime_error("this host has no LV2");
    return realPath(CINDERVALE_VST3_MODULE);
#else
    return realPath(
        kind == PluginKind::vst3
            ? juce::File(CINDERVALE_VST3_MODULE_DIR)
                  .getChildFile("Cindervale.so")
                  .getFullPathName()
                  .toStdString()
            : lv2Bundle().getChildFile("libCindervale.so").getFullPathName().toStdString());
#endif
}

// Returns an instance already prepared at the given rate and block size. A null instance throws
// with the format's error text, and this includes an LV2 request on a host built without LV2.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(PluginKind kind, double sampleRate,
                                                      int blockSize)
{
    auto& f = formats();
    juce::String error;
#if JUCE_PLUGINHOST_LV2
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        kind == PluginKind::vst3
            ? f.vst3.createInstanceFromDescription(f.vst3Description, sampleRate, blockSize, error)
            : f.lv2->createInstanceFromDescription(f.lv2Description, sampleRate, blockSize, error);
#else
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        kind == PluginKind::vst3
            ? f.vst3.createInstanceFromDescription(f.vst3Description, sampleRate, blockSize, error)
            : nullptr;
#endif
    if (plugin == nullptr)
        throw std::runtime_error("cannot load the " + std::string(kindName(kind)) +
                                 " plug-in: " + error.toStdString());
    plugin->prepareToPlay(sampleRate, blockSize);
    return plugin;
}

Signal makeSignal(int channels, int samples, float value)
{
    return Signal(static_cast<size_t>(channels),
                  std::vector<float>(static_cast<size_t>(samples), value));
}

// Draws are uniform between -level and level, taken channel by channel. The same generator state
// therefore gives the same signal.
Signal noise(int channels, int samples, float level, std::mt19937& random)
{
    std::uniform_real_distribution<float> uniform(-level, level);
    Signal s = makeSignal(channels, samples);
    for (auto& channel : s)
        for (auto& v : channel)
            v = uniform(random);
    return s;
}

// Every channel carries the same sine, starting at phase zero. Each sample's phase is computed
// directly from its index.
Signal sine(int channels, int samples, double frequency, double sampleRate, float level)
{
    Signal s = makeSignal(channels, samples);
    for (auto& channel : s)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = level * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi *
                                                             frequency * static_cast<double>(i) /
                                                             sampleRate));
    return s;
}

// Precondition: start + count must not pass the end of any channel.
Signal slice(const Signal& signal, int start, int count)
{
    Signal s;
    for (const auto& channel : signal)
        s.emplace_back(channel.begin() + start, channel.begin() + start + count);
    return s;
}

// std::max keeps p when v is NaN, so NaN never raises the peak. allFinite is what detects NaN.
float peak(const Signal& signal)
{
    float p = 0.0f;
    for (const auto& channel : signal)
        for (const float v : channel)
            p = std::max(p, std::fabs(v));
    return p;
}

// Computed over every sample of every channel together, summed in double precision. A signal with
// no samples gives 0. For example, one channel {3, -4} gives sqrt(25 / 2) ≈ 3.54.
float rms(const Signal& signal)
{
    double sum = 0.0;
    size_t count = 0;
    for (const auto& channel : signal)
    {
        for (const float v : channel)
            sum += static_cast<double>(v) * v;
        count += channel.size();
    }
    return count > 0 ? static_cast<float>(std::sqrt(sum / static_cast<double>(count))) : 0.0f;
}

bool allFinite(const Signal& signal)
{
    for (const auto& channel : signal)
        for (const float v : channel)
            if (!std::isfinite(v))
                return false;
    return true;
}

// Returns -1 only when channel counts, lengths and every sample agree. Otherwise it returns a flat
// index that counts the earlier channels' lengths: two channels of 100 samples differing first at
// channel 1, sample 5 give 105. A differing channel count gives 0.
long firstDifference(const Signal& a, const Signal& b)
{
    if (a.size() != b.size())
        return 0;
    long offset = 0;
    for (size_t c = 0; c < a.size(); ++c)
    {
        if (a[c].size() != b[c].size())
            return offset;
        for (size_t i = 0; i < a[c].size(); ++i)
            if (a[c][i] != b[c][i])
                return offset + static_cast<long>(i);
        offset += static_cast<long>(a[c].size());
    }
    return -1;
}

// The plug-in sees max(ins, outs) channels, and any channel without input data is zero for each
// block. Block sizes cycle in turn: {480} over 4800 samples gives ten blocks, and the last block
// is cut to whatever remains.
Signal process(juce::AudioPluginInstance& plugin, const Signal& input,
               const std::vector<int>& blockSizes)
{
    const int ins = plugin.getTotalNumInputChannels();
    const int outs = plugin.getTotalNumOutputChannels();
    const int channels = std::max(ins, outs);
    const int length = input.empty() ? 0 : static_cast<int>(input[0].size());
    // The scratch buffer is allocated once at the largest block size, so no block reallocates.
    const int largest = std::max(1, *std::max_element(blockSizes.begin(), blockSizes.end()));

    juce::AudioBuffer<float> buffer(channels, largest);
    juce::MidiBuffer midi;
    Signal output = makeSignal(outs, length);
    std::vector<float*> pointers(static_cast<size_t>(channels));

    size_t next = 0;
    for (int pos = 0; pos < length;)
    {
        const int n = std::min(blockSizes[next], length - pos);
        next = (next + 1) % blockSizes.size();
        buffer.clear();
        for (int c = 0; c < ins && c < static_cast<int>(input.size()); ++c)
            buffer.copyFrom(c, 0, input[static_cast<size_t>(c)].data() + pos, n);
        for (int c = 0; c < channels; ++c)
            pointers[static_cast<size_t>(c)] = buffer.getWritePointer(c);
        // Wraps the scratch memory at exactly n samples, so the plug-in sees the true block length
        // without a copy.
        juce::AudioBuffer<float> block(pointers.data(), channels, n);
        plugin.processBlock(block, midi);
        for (int c = 0; c < outs; ++c)
            std::copy(block.getReadPointer(c), block.getReadPointer(c) + n,
                      output[static_cast<size_t>(c)].begin() + pos);
        pos += n;
    }
    return output;
}

// Parameters are matched by name in table order, so the result lines up with kParameters whatever
// order the host lists them in. Bypass takes the host's bypass parameter first, because the LV2
// host shows two parameters named Bypass. Otherwise the first name match wins, and a missing name
// throws.
std::vector<juce::AudioProcessorParameter*> parameters(juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (int i = 0; i < kNumParameters; ++i)
    {
        juce::AudioProcessorParameter* found = nullptr;
        if (i == bypassIndex)
            found = plugin.getBypassParameter();
        for (auto* p : plugin.getParameters())
            if (found == nullptr && p->getName(100) == kParameters[i].name)
                found = p;
        if (found == nullptr)
            throw std::runtime_error(std::string("the host shows no parameter ") +
                                     kParameters[i].name);
        result.push_back(found);
    }
    return result;
}

// Returns a normalised value. Stepped parameters land exactly on a step: Preset's 11 steps give k
// / 11 for k from 0 to 11, and on/off parameters give 0 or 1.
float randomValue(int index, std::mt19937& random)
{
    const auto& entry = kParameters[index];
    if (!entry.discrete)
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    const int steps = static_cast<int>(entry.maximum - entry.minimum);
    return static_cast<float>(std::uniform_int_distribution<int>(0, steps)(random)) /
           static_cast<float>(steps);
}

// Looks every parameter up again on each call and converts the plain value through toNormalised.
void setPlain(juce::AudioPluginInstance& plugin, int index, float plain)
{
    parameters(plugin)[static_cast<size_t>(index)]->setValue(toNormalised(index, plain));
}

// Processes one 32-sample silent block so a host that passes on parameter changes only while
// processing delivers them. Then the message loop runs so that asynchronous updates arrive before
// values are read.
void settle(juce::AudioPluginInstance& plugin)
{
    const int outs =
        std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(outs, 32);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock(buffer, midi);
    pumpMessages(20);
}

std::vector<float> parameterValues(juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : parameters(plugin))
        values.push_back(p->getValue());
    return values;
}

// Stepped parameters must match exactly. Continuous ones may differ by 0.1 in plain units, widened
// by 0.1 %. That is 0.1 / 100 = 0.001 normalised for a 0..100 range, or 0.1 / 36 ≈ 0.0028 for
// Output Gain.
void expectSameSettings(const std::vector<float>& loaded, const std::vector<float>& saved)
{
    ASSERT_EQ(loaded.size(), saved.size());
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& entry = kParameters[i];
        // The value a host set may lie up to half a step off the grid the plug-in snaps to, and
        // the LV2 host's own float round trip adds a little on reload: allow one step.
        const float step = entry.discrete ? 0.0f : 0.1f / (entry.maximum - entry.minimum);
        EXPECT_NEAR(loaded[static_cast<size_t>(i)], saved[static_cast<size_t>(i)], step * 1.001f)
            << entry.name;
    }
}

// Prefers the host's own bypass parameter and falls back to the one found by name.
juce::AudioProcessorParameter& bypassParameter(juce::AudioPluginInstance& plugin)
{
    if (auto* p = plugin.getBypassParameter())
        return *p;
    return *parameters(plugin)[bypassIndex];
}

// Builds exactly one input bus and one output bus, the shape the layout tests pass to
// setBusesLayout.
juce::AudioProcessor::BusesLayout layout(const juce::AudioChannelSet& in,
                                         const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(in);
    l.outputBuses.add(out);
    return l;
}

// Runs the message loop for the given time, so queued callbacks such as the host's parameter
// updates are handled.
void pumpMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

} // namespace cdvhost
