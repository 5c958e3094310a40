/*
 * The host-facing processor for the guitar engine. The constructor builds the buses and the
 * parameter tree, then keeps, for each parameter, a HostValue pointing at the raw value the host
 * sets. prepareToPlay rebuilds the engine and settles its smoothing on silence. Each processBlock
 * then reads every parameter through those HostValues, adds the host's bypass and tempo, runs the
 * engine on at most two channels, passes the result through the output guard and publishes the
 * meters for the editor. The tempo used when no host gives one is held in an atomic, so any thread
 * may set it.
 */
#include "CindervaleAudioProcessor.h"

#include "editor/CindervaleAudioProcessorEditor.h"

#include "OutputSafety.h"
#include "ParameterIds.h"

#include <algorithm>
#include <cmath>

CindervaleAudioProcessor::CindervaleAudioProcessor(int mainChannels)
    : AudioProcessor(
          BusesProperties()
              .withInput("Input", juce::AudioChannelSet::canonicalChannelSet(mainChannels), true)
              .withOutput("Output", juce::AudioChannelSet::canonicalChannelSet(mainChannels),
                          true)),
      apvts(*this, nullptr, "Cindervale", createParameterLayout())
{
    // getParameter finds every id, because createParameterLayout adds one parameter per row of
    // this same table. The default is converted from 0..1 into the parameter's own units, which is
    // what the raw value holds.
    for (const auto& info : cdv::kParameterTable)
    {
        const auto* parameter = apvts.getParameter(info.id);
        hostValues[static_cast<size_t>(info.parameter)] =
            HostValue(apvts.getRawParameterValue(info.id),
                      parameter->convertFrom0to1(parameter->getDefaultValue()));
    }
}

CindervaleAudioProcessor::~CindervaleAudioProcessor() = default;

const juce::String CindervaleAudioProcessor::getName() const
{
    return "Cindervale";
}

void CindervaleAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // Each preparation starts from a fresh engine whose parameter smoothing has already reached
    // the current settings: silence at those settings runs through it, then it is prepared
    // again, which clears the audio state but keeps the settled controls. So the first block
    // plays the settings as they are (a bypass fully engaged, gains at their values), and
    // nothing of what ran before (a host's idle blocks ahead of an offline render, the smoothed
    // values they left) reaches the new run: a session renders the same every time.
    engine = cdv::GuitarEngine();
    engine.prepare(sampleRate, samplesPerBlock);
    // Kept at least 1, so that the buffer and the block count below stay valid if a host announces
    // a block size of 0.
    const int block = std::max(samplesPerBlock, 1);
    // The engine takes one or two channels; even a layout without outputs settles on one silent
    // channel.
    const int channels = std::clamp(getTotalNumOutputChannels(), 1, 2);
    juce::AudioBuffer<float> silence(channels, block);
    cdv::EngineParams p = readParameters();
    // The tempo is set the way processBlock sets it, so tempo-dependent smoothing settles at the
    // value the first block will use.
    p.bpm = hostTempo(getPlayHead(), getTempoWithoutHost());
    cdv::EngineMeters ignored;
    // With 0.5 s at 48000 Hz in blocks of 512, this is ceil(24000 / 512) = 47 blocks.
    const auto blocks = static_cast<int>(std::ceil(kSettleSeconds * sampleRate / block));
    for (int b = 0; b < blocks; ++b)
    {
        // The engine writes its output into the same buffer, so it is cleared every pass;
        // otherwise the last block's output would come back as input.
        silence.clear();
        engine.process(silence.getArrayOfWritePointers(), channels, block, p, ignored);
    }
    engine.prepare(sampleRate, samplesPerBlock);
    // No latency is reported to the host.
    setLatencySamples(0);
}

void CindervaleAudioProcessor::releaseResources() {}

cdv::EngineParams CindervaleAudioProcessor::readParameters() const
{
    cdv::EngineParams p;
    // Each engine field reads its parameter through its HostValue, so a NaN or infinite host value
    // arrives as that parameter's default.
    for (const auto& field : cdv::kEngineFields)
        cdv::setEngineValue(p, field, hostValues[static_cast<size_t>(field.parameter)].read());
    return p;
}

// A null play head, a play head without a position, or a position without a tempo each lead to the
// fallback.
double CindervaleAudioProcessor::hostTempo(juce::AudioPlayHead* host, double fallback)
{
    if (host != nullptr)
        if (const auto position = host->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;
    return fallback;
}

void CindervaleAudioProcessor::setTempoWithoutHost(double bpm)
{
    // A NaN leaves the stored tempo as it was. An infinity is not ignored: the clamp turns it into
    // the nearest edge.
    if (std::isnan(bpm))
        return;
    // The delay's range is open at both ends: a player asking for the very edge gets the
    // nearest tempo it follows, not the default.
    const double lowest = std::nextafter(cdv::kSlowestBpm, cdv::kFastestBpm);
    const double highest = std::nextafter(cdv::kFastestBpm, cdv::kSlowestBpm);
    tempoWithoutHost.store(std::clamp(bpm, lowest, highest), std::memory_order_relaxed);
}

double CindervaleAudioProcessor::getTempoWithoutHost() const
{
    return tempoWithoutHost.load(std::memory_order_relaxed);
}

void CindervaleAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    // An empty block returns at once, leaving the meters as the previous block left them.
    if (n < 1)
        return;

    const int ins = getTotalNumInputChannels();
    // The buffer can hold fewer channels than the bus declares, so only channels that really exist
    // are touched.
    const int outs = std::min(getTotalNumOutputChannels(), buffer.getNumChannels());

    // With mono in and stereo out, channel 1 becomes a copy of the input, so the engine sees the
    // same signal on both sides.
    if (ins == 1 && outs >= 2)
        buffer.copyFrom(1, 0, buffer, 0, 0, n);
    // Channels holding no input are cleared. With mono input the loop starts at 2, because channel
    // 1 now holds the copy. With stereo in and out, nothing is cleared.
    for (int ch = (ins == 1 ? 2 : ins); ch < outs; ++ch)
        buffer.clear(ch, 0, n);

    cdv::EngineParams p = readParameters();
    // Either the parameter or the host's own bypass engages bypass.
    p.bypass = p.bypass || hostBypassing;
    p.bpm = hostTempo(getPlayHead(), getTempoWithoutHost());

    // Output channels past the second stay silent. With no output channels, the engine does not
    // run and the previous meters are stored again.
    const int engineChannels = std::min(outs, 2);
    if (engineChannels >= 1)
        engine.process(buffer.getArrayOfWritePointers(), engineChannels, n, p, engineMeters);

    // Only the channels the engine wrote are guarded; the cleared ones are already zero.
    for (int ch = 0; ch < engineChannels; ++ch)
    {
        float* data = buffer.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
            data[i] = cdv::outputSafety(data[i]);
    }

    meterSnapshot.store(engineMeters);
}

void CindervaleAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer,
                                                    juce::MidiBuffer& midi)
{
    // The flag is set and cleared around the call on the same audio thread, so processBlock sees
    // it only during this block.
    hostBypassing = true;
    processBlock(buffer, midi);
    hostBypassing = false;
}

double CindervaleAudioProcessor::getTailLengthSeconds() const
{
    // The host is told that output can continue for 8 seconds after the input stops.
    return 8.0;
}

bool CindervaleAudioProcessor::acceptsMidi() const
{
    return false;
}

bool CindervaleAudioProcessor::producesMidi() const
{
    return false;
}

bool CindervaleAudioProcessor::isMidiEffect() const
{
    return false;
}

// Hosts that support it map their own bypass to the "bypass" parameter, instead of calling
// processBlockBypassed.
juce::AudioProcessorParameter* CindervaleAudioProcessor::getBypassParameter() const
{
    return apvts.getParameter(cdv::ids::bypass);
}

juce::AudioProcessorEditor* CindervaleAudioProcessor::createEditor()
{
    return new CindervaleAudioProcessorEditor(*this);
}

bool CindervaleAudioProcessor::hasEditor() const
{
    return true;
}

int CindervaleAudioProcessor::getNumPrograms()
{
    // There is a single, unnamed program; the other program calls ignore their arguments.
    return 1;
}

int CindervaleAudioProcessor::getCurrentProgram()
{
    return 0;
}

void CindervaleAudioProcessor::setCurrentProgram(int) {}

const juce::String CindervaleAudioProcessor::getProgramName(int)
{
    return {};
}

void CindervaleAudioProcessor::changeProgramName(int, const juce::String&) {}

// Three layouts are accepted: mono to mono, mono to stereo, and stereo to stereo. Stereo to mono
// and any other set are refused.
bool CindervaleAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    if (in == mono)
        return out == mono || out == stereo;
    return in == stereo && out == stereo;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in formats create the stereo processor.
    return new CindervaleAudioProcessor();
}
