#pragma once

#include "engine/GuitarEngine.h"
#include "engine/Tempo.h"
#include "processor/HostValue.h"
#include "processor/MeterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The host-facing plug-in object: parameters, buses, the per-block bridge to the engine,
// the output guard, meters for the editor and the saved state.
class CindervaleAudioProcessor : public juce::AudioProcessor
{
public:
    // Main buses of mainChannels (1 or 2) in and out when created; hosts may change them.
    explicit CindervaleAudioProcessor(int mainChannels = 2);
    ~CindervaleAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlock;
    // A block while the host's own bypass is on: the normal block with bypass forced, so the
    // engine fades to the dry signal as it does for the "bypass" parameter.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Silence run at the current settings while preparing, so that the parameter smoothing
    // has reached them when the first block comes.
    static constexpr double kSettleSeconds = 0.5;

    // Tempo of the host's transport, or the fallback when it gives none.
    static double hostTempo(juce::AudioPlayHead* playHead, double fallback = cdv::kFallbackBpm);

    // The tempo the delay follows when the host gives none (a program without a host, such as
    // the Standalone, lets the player set it). Any thread may set it; it takes effect from the
    // next block. Kept to the range the delay follows; a NaN is ignored. Not part of the saved
    // state: a host's project never carries it.
    void setTempoWithoutHost(double bpm);
    double getTempoWithoutHost() const;

    // The record the next block hands the engine, built from the raw parameter values.
    cdv::EngineParams readParameters() const;

    juce::AudioProcessorValueTreeState apvts;
    MeterSnapshot meterSnapshot;

private:
    cdv::GuitarEngine engine;
    cdv::EngineMeters engineMeters;

    // Each parameter's host value, in the table's order.
    std::array<HostValue, cdv::kNumParameters> hostValues;

    std::atomic<double> tempoWithoutHost{cdv::kFallbackBpm};
    static_assert(std::atomic<double>::is_always_lock_free);

    // Set only while processBlockBypassed runs (audio thread).
    bool hostBypassing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CindervaleAudioProcessor)
};
