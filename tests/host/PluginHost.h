#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

// A small host around the framework's hosting classes: it loads the built plug-in from disk,
// drives it block by block and sets its parameters the way a host does.
namespace cdvhost
{

enum class PluginKind
{
    vst3,
    lv2
};

const char* kindName(PluginKind kind);
inline void PrintTo(PluginKind kind, std::ostream* os)
{
    *os << kindName(kind);
}

// The random seed of this run: printed at start, and CINDERVALE_SEED replays it.
uint32_t runSeed();
void setRunSeed(uint32_t seed);
// A generator for the running test: the run seed mixed with the test's full name, so that one
// test run on its own draws the same numbers as in the whole suite.
std::mt19937 testRandom();

// Every output sample stays strictly below this magnitude (the output safety stage).
inline constexpr float kSafetyBound = 4.0f;

// What the host must see of each parameter, in host order.
struct ExpectedParameter
{
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    bool discrete;
    const char* vst3DefaultText;
    const char* lv2DefaultText; // LV2 has no value-text call: plain numbers, scale-point labels
};
inline constexpr int kNumParameters = 11;
extern const ExpectedParameter kParameters[kNumParameters];
extern const char* const kPresetNames[12];
enum ParameterIndex
{
    presetIndex = 0,
    bypassIndex = 1,
    ns1Index = 2,
    qualityIndex = 3,
    aggressionIndex = 4,
    levelerIndex = 5,
    outputIndex = 6,
    reverbMixIndex = 7,
    reverbOnIndex = 8,
    delayMixIndex = 9,
    delayOnIndex = 10
};

float toNormalised(int index, float plain);

// The plug-in binaries mapped into this process, by real path; and the one this build made for
// a format, by real path. They show which copy of the plug-in a host really runs.
std::set<std::string> mappedPluginBinaries();
std::string builtBinary(PluginKind kind);

// Loads the built plug-in and prepares it (stereo in and out, the plug-in's default).
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(PluginKind kind, double sampleRate = 48000.0,
                                                      int blockSize = 512);

using Signal = std::vector<std::vector<float>>; // [channel][sample]

Signal makeSignal(int channels, int samples, float value = 0.0f);
Signal noise(int channels, int samples, float level, std::mt19937& random);
Signal sine(int channels, int samples, double frequency, double sampleRate, float level);
Signal slice(const Signal& signal, int start, int count);
float peak(const Signal& signal);
float rms(const Signal& signal);
bool allFinite(const Signal& signal);
// Index of the first sample (counted along channel 0, then 1) where the two differ, or -1.
long firstDifference(const Signal& a, const Signal& b);

// Runs the signal through the plug-in in blocks whose sizes cycle through blockSizes (a zero
// in it is a block of no samples). The input has as many channels as the plug-in's inputs, the
// result as many as its outputs.
Signal process(juce::AudioPluginInstance& plugin, const Signal& input,
               const std::vector<int>& blockSizes);

// The plug-in's eleven parameters in its own order. The VST3 host lists them so; the LV2 host
// lists them by URI, so there they are found by name. "Bypass" is the switch the host maps:
// under LV2 the "enabled" port, the host's own switch, which bypasses as the plug-in's own
// "bypass" does.
std::vector<juce::AudioProcessorParameter*> parameters(juce::AudioPluginInstance& plugin);
// A random normalised value the parameter can hold as it is: a step of a discrete parameter,
// anything for a continuous one.
float randomValue(int index, std::mt19937& random);

// Sets a parameter to a plain (denormalised) value as a host does; the plug-in sees it at the
// next processed block.
void setPlain(juce::AudioPluginInstance& plugin, int index, float plain);
// Processes one short silent block so that values set from either side reach the other.
void settle(juce::AudioPluginInstance& plugin);
std::vector<float> parameterValues(juce::AudioPluginInstance& plugin);
// The settings a host shows after a state load against those it showed at saving: the steps of
// discrete parameters exactly, continuous ones to the plug-in's 0.1 grid (the host keeps the
// value it sent, the plug-in the value snapped to its step).
void expectSameSettings(const std::vector<float>& loaded, const std::vector<float>& saved);

// The host's bypass switch: the one the format maps (the VST3's bypass parameter, the LV2
// "enabled" port), else the plug-in's "Bypass" parameter.
juce::AudioProcessorParameter& bypassParameter(juce::AudioPluginInstance& plugin);

juce::AudioProcessor::BusesLayout layout(const juce::AudioChannelSet& in,
                                         const juce::AudioChannelSet& out);

// Keeps the message thread turning for a while (editors, parameter dispatch).
void pumpMessages(int milliseconds);

class HostTest : public ::testing::TestWithParam<PluginKind>
{
protected:
    PluginKind kind() const { return GetParam(); }
    bool isVst3() const { return GetParam() == PluginKind::vst3; }
};

std::string kindTestName(const ::testing::TestParamInfo<PluginKind>& info);

} // namespace cdvhost

// Every format the host was built for: the VST3 and LV2 on Linux, the VST3 alone on Windows.
#if JUCE_PLUGINHOST_LV2
#define CDV_HOSTED_FORMATS cdvhost::PluginKind::vst3, cdvhost::PluginKind::lv2
#else
#define CDV_HOSTED_FORMATS cdvhost::PluginKind::vst3
#endif
#define CDV_INSTANTIATE_HOST_SUITE(suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(Formats, suite, ::testing::Values(CDV_HOSTED_FORMATS),                \
                             cdvhost::kindTestName)
