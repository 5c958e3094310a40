#include "Lv2Instance.h"

#include "Lv2Features.h"

#include "processor/CindervaleAudioProcessor.h"

#include <lv2/buf-size/buf-size.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cdv::lv2
{
namespace
{
std::optional<int64_t> blockLength(const NumberTypes& numbers, const LV2_Options_Option& option)
{
    const auto value = readNumber(numbers, option.type, option.size, option.value);
    if (!value || !(*value >= 1.0) || *value > double(1 << 24))
        return std::nullopt;
    return int64_t(*value);
}
} // namespace

HostFeatures HostFeatures::find(const LV2_Feature* const* features)
{
    HostFeatures found;
    found.map = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
    const auto* options =
        static_cast<const LV2_Options_Option*>(featureData(features, LV2_OPTIONS__options));
    if (found.map == nullptr || options == nullptr)
        return found;
    const auto numbers = NumberTypes::map(*found.map);
    const auto key = [&](const char* uri) { return found.map->map(found.map->handle, uri); };
    const LV2_URID maxKey = key(LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID nominalKey = key(LV2_BUF_SIZE__nominalBlockLength);
    for (const auto* o = options; o->key != 0; ++o)
    {
        if (o->key == maxKey)
            found.maxBlockLength = blockLength(numbers, *o);
        else if (o->key == nominalKey)
            found.nominalBlockLength = blockLength(numbers, *o);
    }
    return found;
}

// The host's tempo as the processor reads it from a play head; no tempo until the host gave
// one, so the processor keeps its own default.
class Instance::PlayHead final : public juce::AudioPlayHead
{
public:
    explicit PlayHead(const HostTempo& tempoIn) : tempo(tempoIn) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto bpm = tempo.bpm();
        if (!bpm)
            return {};
        PositionInfo info;
        info.setBpm(*bpm);
        return info;
    }

private:
    const HostTempo& tempo;
};

Instance::Instance(const Variant& variant, double rate, const HostFeatures& features)
    : portMap{variant.channels}, sampleRate(rate),
      maxBlock(int(std::clamp<int64_t>(features.maxBlockLength.value_or(kFallbackMaxBlock), 1,
                                       int64_t(1) << 24))),
      nominalBlock(features.nominalBlockLength), map(*features.map), numbers(NumberTypes::map(map)),
      tempo(map)
{
    const auto urid = [this](const char* uri) { return map.map(map.handle, uri); };
    atomString = urid(LV2_ATOM__String);
    atomSequence = urid(LV2_ATOM__Sequence);
    stateKey = urid(kStateKey);
    nominalBlockLengthKey = urid(LV2_BUF_SIZE__nominalBlockLength);

    processorPtr = std::make_unique<CindervaleAudioProcessor>(variant.channels);

    auto& params = processorPtr->apvts;
    for (int i = 0; i < kNumParameters; ++i)
    {
        parameters[size_t(i)] = params.getParameter(kParameterTable[i].id);
        blockValues[size_t(i)] = params.getRawParameterValue(kParameterTable[i].id);
    }
    applied.fill(std::nanf(""));

    playHead = std::make_unique<PlayHead>(tempo);
    processorPtr->setPlayHead(playHead.get());
    processorPtr->setRateAndBufferSizeDetails(sampleRate, maxBlock);
    scratch.setSize(variant.channels, maxBlock);
    processorPtr->prepareToPlay(sampleRate, maxBlock);
}

Instance::~Instance()
{
    processorPtr->setPlayHead(nullptr);
}

float Instance::realValue(int index) const
{
    const auto* p = parameters[size_t(index)];
    return p->convertFrom0to1(p->getValue());
}

void Instance::connect(uint32_t port, void* data)
{
    for (int ch = 0; ch < portMap.channels; ++ch)
    {
        if (port == portMap.audioIn(ch))
            audioIn[size_t(ch)] = static_cast<const float*>(data);
        if (port == portMap.audioOut(ch))
            audioOut[size_t(ch)] = static_cast<float*>(data);
    }
    if (port == portMap.events())
        events = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == portMap.notify())
        notify = static_cast<LV2_Atom_Sequence*>(data);
    else if (port == portMap.latency())
        latency = static_cast<float*>(data);
    else if (port == portMap.freeWheeling())
        freeWheeling = static_cast<const float*>(data);
    else if (port == portMap.enabled())
        enabled = static_cast<const float*>(data);
    else if (port >= portMap.firstParameter() && port < portMap.parameter(kNumParameters))
        parameterPorts[port - portMap.firstParameter()] = static_cast<const float*>(data);
}

// Hands the parameters the port values the host wrote since the last look. Run on the audio
// thread, so the parameter and the value the processor's blocks read are set directly (both
// are atomics), not through the parameter's listeners, which take a lock and may post
// messages; the listeners hear of it from announcePortValues.
void Instance::takePortValues()
{
    for (size_t i = 0; i < parameterPorts.size(); ++i)
    {
        const float* port = parameterPorts[i];
        if (port == nullptr)
            continue;
        const float value = *port;
        // Only a change of the port moves the parameter, so the editor's own changes stand
        // until the host writes the port again. A non-finite port value is left to the
        // processor, which reads it as the default.
        if (std::memcmp(&value, &applied[i], sizeof value) == 0)
            continue;
        applied[i] = value;
        if (!movesParameter(int(i), value))
            continue;
        auto* parameter = parameters[i];
        parameter->setValue(parameter->convertTo0to1(value));
        // What the framework's parameter tree would hand the processor after the change.
        blockValues[i]->store(parameter->convertFrom0to1(parameter->getValue()));
        unannounced[i].store(true, std::memory_order_release);
    }
}

bool Instance::movesParameter(int index, float value) const
{
    const auto& range = parameters[size_t(index)]->getNormalisableRange();
    return std::fabs(value - realValue(index)) > 1e-6f * (range.end - range.start);
}

void Instance::takeHostValue(int index, float value)
{
    if (!movesParameter(index, value))
        return;
    auto* parameter = parameters[size_t(index)];
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

void Instance::announcePortValues()
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (unannounced[i].exchange(false, std::memory_order_acquire))
            parameters[i]->sendValueChangedMessageToListeners(parameters[i]->getValue());
}

// Prepares the processor again at the values the host has set (the processor settles its
// smoothing at them): what follows starts clean.
void Instance::clear()
{
    takePortValues();
    processorPtr->prepareToPlay(sampleRate, maxBlock);
}

// A host activates an instance to have it start from a clean state, before playing and again
// to flush it (before an offline render, say): the reverb and echoes of whatever ran before
// must not sound into the new run, or two renders of one session would differ.
void Instance::activate()
{
    clear();
}

void Instance::run(uint32_t samples)
{
    takePortValues();
    tempo.read(events);
    processorPtr->setNonRealtime(freeWheeling != nullptr && *freeWheeling > 0.5f);
    const bool isEnabled = enabled == nullptr || *enabled > 0.5f;

    for (uint32_t done = 0; done < samples;)
    {
        const int piece = int(std::min<uint32_t>(samples - done, uint32_t(maxBlock)));
        processPiece(int(done), piece, isEnabled);
        done += uint32_t(piece);
    }

    if (latency != nullptr)
        *latency = 0.0f;
    // Nothing goes out on the event port: an empty sequence in the room the host gave.
    if (notify != nullptr && notify->atom.size >= sizeof(LV2_Atom_Sequence_Body))
    {
        notify->atom.type = atomSequence;
        notify->atom.size = sizeof(LV2_Atom_Sequence_Body);
        notify->body.unit = 0;
        notify->body.pad = 0;
    }
}

void Instance::processPiece(int offset, int samples, bool isEnabled)
{
    const int channels = portMap.channels;
    for (int ch = 0; ch < channels; ++ch)
    {
        float* to = scratch.getWritePointer(ch);
        if (const float* from = audioIn[size_t(ch)])
            std::copy(from + offset, from + offset + samples, to);
        else
            std::fill(to, to + samples, 0.0f);
    }
    // A view of the first samples of the scratch buffer (the channel list fits the buffer's
    // own room, so nothing is allocated).
    juce::AudioBuffer<float> block(scratch.getArrayOfWritePointers(), channels, samples);
    if (isEnabled)
        processorPtr->processBlock(block, noMidi);
    else
        processorPtr->processBlockBypassed(block, noMidi);
    for (int ch = 0; ch < channels; ++ch)
        if (float* to = audioOut[size_t(ch)])
            std::copy(block.getReadPointer(ch), block.getReadPointer(ch) + samples, to + offset);
}

LV2_State_Status Instance::save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    juce::MemoryBlock blob;
    processorPtr->getStateInformation(blob);
    const auto text = blob.toBase64Encoding();
    return store(handle, stateKey, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, atomString,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Instance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const void* data = retrieve(handle, stateKey, &size, &type, &flags);
    // A preset holds only port values, which the host sets on the ports itself.
    if (data == nullptr)
        return LV2_STATE_SUCCESS;
    if (type != atomString)
        return LV2_STATE_ERR_BAD_TYPE;
    const auto* text = static_cast<const char*>(data);
    juce::MemoryBlock blob;
    if (!blob.fromBase64Encoding(juce::String::fromUTF8(text, int(::strnlen(text, size)))))
        return LV2_STATE_ERR_UNKNOWN;
    processorPtr->setStateInformation(blob.getData(), int(blob.getSize()));
    return LV2_STATE_SUCCESS;
}

// A host that changes the nominal block length (for an offline render, whose blocks are
// larger, and back) expects the plug-in to flush, as its other formats do when the processing
// set-up changes; some hosts have no other way of telling an LV2 plug-in to start a render
// clean.
uint32_t Instance::setOptions(const LV2_Options_Option* options)
{
    uint32_t result = LV2_OPTIONS_SUCCESS;
    for (const auto* o = options; o != nullptr && o->key != 0; ++o)
    {
        if (o->key != nominalBlockLengthKey)
        {
            result |= LV2_OPTIONS_ERR_BAD_KEY;
            continue;
        }
        const auto length = blockLength(numbers, *o);
        if (!length)
        {
            result |= LV2_OPTIONS_ERR_BAD_VALUE;
            continue;
        }
        if (length != nominalBlock)
        {
            nominalBlock = length;
            clear();
        }
    }
    return result;
}
} // namespace cdv::lv2
