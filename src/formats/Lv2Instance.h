#pragma once

#include "Lv2EventLoop.h"
#include "Lv2HostTempo.h"
#include "Lv2Layout.h"

#include "engine/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class CindervaleAudioProcessor;

namespace cdv::lv2
{
// What the host hands an instance when it makes one, found in its feature list.
struct HostFeatures
{
    const LV2_URID_Map* map = nullptr;
    std::optional<int64_t> maxBlockLength;
    std::optional<int64_t> nominalBlockLength;

    static HostFeatures find(const LV2_Feature* const* features);
};

// One plug-in instance as an LV2 host sees it: its ports, the processor behind them, the
// tempo and block lengths the host gives. Its inputs are only ever read: audio is copied into
// a buffer of its own before processing, since hosts hand the same buffer to several ports
// (an input and its output, or one silent buffer to every unconnected input).
class Instance
{
public:
    Instance(const Variant& variant, double sampleRate, const HostFeatures& features);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    void connect(uint32_t port, void* data);
    void activate();
    void run(uint32_t samples);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);
    uint32_t setOptions(const LV2_Options_Option* options);

    CindervaleAudioProcessor& processor() { return *processorPtr; }
    const PortMap& ports() const { return portMap; }
    juce::RangedAudioParameter& parameter(int index) { return *parameters[size_t(index)]; }
    // A parameter's value in its own units (as the host's control port holds it).
    float realValue(int index) const;
    // A value the host shows the editor for a parameter's port (UI thread): the parameter takes
    // it, telling its listeners.
    void takeHostValue(int index, float value);
    // Tells the parameters' listeners (the editor's controls) of the values the host's ports
    // set since the last call (UI thread); the audio thread sets them without a word.
    void announcePortValues();

private:
    class PlayHead;

    void takePortValues();
    // Whether value, for a parameter's port, is other than the parameter's own value give or
    // take the float noise of the host's conversions: a host echoing the plug-in's value back
    // (after a state restore, say) must not rewrite what the state set.
    bool movesParameter(int index, float value) const;
    void clear();
    void processPiece(int offset, int samples, bool enabled);

    const PortMap portMap;
    const double sampleRate;
    int maxBlock;
    std::optional<int64_t> nominalBlock;

    // The framework's GUI runtime and, on Linux, its message thread, for the processor's
    // and the editor's messages; both outlive the processor.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    PluginMessageThread messageThread;

    std::unique_ptr<CindervaleAudioProcessor> processorPtr;
    std::array<juce::RangedAudioParameter*, kNumParameters> parameters{};
    // The value each parameter hands the processor's blocks.
    std::array<std::atomic<float>*, kNumParameters> blockValues{};
    // Set where a port moved a parameter whose listeners have not heard of it yet.
    std::array<std::atomic<bool>, kNumParameters> unannounced{};

    const LV2_URID_Map map;
    NumberTypes numbers;
    LV2_URID atomString = 0;
    LV2_URID atomSequence = 0;
    LV2_URID stateKey = 0;
    LV2_URID nominalBlockLengthKey = 0;

    HostTempo tempo;
    std::unique_ptr<PlayHead> playHead;

    std::array<const float*, 2> audioIn{};
    std::array<float*, 2> audioOut{};
    const LV2_Atom_Sequence* events = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    float* latency = nullptr;
    const float* freeWheeling = nullptr;
    const float* enabled = nullptr;
    std::array<const float*, kNumParameters> parameterPorts{};
    // The port values last handed to the parameters; NaN until the first look, so that the
    // host's values (its defaults, or a session's) are taken then.
    std::array<float, kNumParameters> applied{};

    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer noMidi;
};
} // namespace cdv::lv2
