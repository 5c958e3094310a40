#include "CindervaleAudioProcessor.h"

#include "editor/CindervaleAudioProcessorEditor.h"

#include "OutputSafety.h"
#include "ParameterIds.h"

#include <algorithm>

CindervaleAudioProcessor::CindervaleAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, "Cindervale", createParameterLayout())
{
    const float initialMeters[5] = {0.0f, 0.0f, 0.0f, -100.0f, -100.0f};
    for (size_t i = 0; i < meterSnapshot.size(); ++i)
        meterSnapshot[i].store(initialMeters[i], std::memory_order_relaxed);

    namespace ids = cdv::ids;
    presetParam = apvts.getRawParameterValue(ids::preset);
    bypassParam = apvts.getRawParameterValue(ids::bypass);
    ns1Param = apvts.getRawParameterValue(ids::ns1);
    qualityParam = apvts.getRawParameterValue(ids::quality);
    aggressionParam = apvts.getRawParameterValue(ids::aggression);
    levelerParam = apvts.getRawParameterValue(ids::leveler);
    outputParam = apvts.getRawParameterValue(ids::output);
    reverbMixParam = apvts.getRawParameterValue(ids::reverbMix);
    reverbOnParam = apvts.getRawParameterValue(ids::reverbOn);
    delayMixParam = apvts.getRawParameterValue(ids::delayMix);
    delayOnParam = apvts.getRawParameterValue(ids::delayOn);
}

CindervaleAudioProcessor::~CindervaleAudioProcessor() = default;

const juce::String CindervaleAudioProcessor::getName() const
{
    return "Cindervale";
}

void CindervaleAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    engine.prepare(sampleRate, samplesPerBlock);
    setLatencySamples(0);
}

void CindervaleAudioProcessor::releaseResources() {}

cdv::EngineParams CindervaleAudioProcessor::readParameters() const
{
    cdv::EngineParams p;
    const float presetValue = presetParam->load();
    // Truncation toward zero, then the table range; NaN from a damaged host falls to 0.
    p.preset =
        presetValue >= 0.0f ? std::min(static_cast<int>(std::min(presetValue, 11.0f)), 11) : 0;
    p.bypass = bypassParam->load() > 0.5f;
    p.ns1 = ns1Param->load() * 0.01f;
    p.quality = qualityParam->load() * 0.01f;
    p.aggression = aggressionParam->load() * 0.01f;
    p.leveler = levelerParam->load() * 0.01f;
    p.outputGainDb = outputParam->load();
    p.reverbMix = reverbMixParam->load() * 0.01f;
    p.reverbOn = reverbOnParam->load() > 0.5f;
    p.delayMix = delayMixParam->load() * 0.01f;
    p.delayOn = delayOnParam->load() > 0.5f;
    return p;
}

double CindervaleAudioProcessor::hostTempo(juce::AudioPlayHead* host)
{
    if (host != nullptr)
        if (const auto position = host->getPosition())
            if (const auto bpm = position->getBpm())
                return *bpm;
    return cdv::EngineParams{}.bpm;
}

void CindervaleAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    if (n < 1)
        return;

    const int ins = getTotalNumInputChannels();
    const int outs = std::min(getTotalNumOutputChannels(), buffer.getNumChannels());

    if (ins == 1 && outs >= 2)
        buffer.copyFrom(1, 0, buffer, 0, 0, n);
    for (int ch = (ins == 1 ? 2 : ins); ch < outs; ++ch)
        buffer.clear(ch, 0, n);

    cdv::EngineParams p = readParameters();
    p.bypass = p.bypass || hostBypassing;
    p.bpm = hostTempo(getPlayHead());

    const int engineChannels = std::min(outs, 2);
    if (engineChannels >= 1)
        engine.process(buffer.getArrayOfWritePointers(), engineChannels, n, p, engineMeters);

    for (int ch = 0; ch < engineChannels; ++ch)
    {
        float* data = buffer.getWritePointer(ch);
        for (int i = 0; i < n; ++i)
            data[i] = cdv::outputSafety(data[i]);
    }

    const float values[5] = {engineMeters.cleanReductionDb, engineMeters.gainReductionDb,
                             engineMeters.harmonicsLevel, engineMeters.inputLevelDb,
                             engineMeters.outputLevelDb};
    for (size_t i = 0; i < meterSnapshot.size(); ++i)
        meterSnapshot[i].store(values[i], std::memory_order_relaxed);
}

void CindervaleAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer,
                                                    juce::MidiBuffer& midi)
{
    hostBypassing = true;
    processBlock(buffer, midi);
    hostBypassing = false;
}

double CindervaleAudioProcessor::getTailLengthSeconds() const
{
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

juce::AudioProcessorParameter* CindervaleAudioProcessor::getBypassParameter() const
{
    // LV2 hosts bypass through their own "enabled" port. Given a bypass parameter, the LV2
    // wrapper overwrites it from that port on every block (the editor's switch could never
    // stay on) and reports it to the UI each time. Without one, the wrapper calls
    // processBlockBypassed while the port is off, so either side can bypass on its own.
    if (wrapperType == wrapperType_LV2)
        return nullptr;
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
    return new CindervaleAudioProcessor();
}
