/*
 * Wraps a plug-in's component and audio processor in a proxy that passes almost every call
 * straight through, but changes what process() hands on. When the host's input parameter changes
 * select a factory voicing program, ProgramChanges stands in for them. It presents the program's
 * settings as one-point queues, followed by the host queues that still apply, and reports those
 * settings to the host's output changes. When the host gives a bus more channels than its
 * arrangement, the proxy passes a copy clamped to the arranged counts and silences the surplus
 * output channels. The arranged counts are read at setActive(true) and after setBusArrangements,
 * and are kept in atomics that process() reads. makeComponentProxy collects the interface
 * references that the proxy releases when it is destroyed.
 */
#include "Vst3ComponentProxy.h"

#include "Vst3ConnectionPoint.h"
#include "Vst3FactoryVoicings.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>
#pragma GCC diagnostic pop

#include <array>
#include <atomic>
#include <cstring>
#include <optional>

namespace cdv::vst3
{
namespace
{

using namespace Steinberg;
using namespace Steinberg::Vst;

// Buses the proxy keeps track of per direction; a host passing more gets no clamping.
constexpr int32 kMaxBuses = 16;
// Marks a bus with no known arrangement: a bus past the component's bus count, or one whose
// arrangement query failed; such buses are never clamped.
constexpr int32 kUnknownChannels = -1;

// A queue of one point that the proxy hands the component; it lives on the stack of process.
class PointQueue final : public Scoped<IParamValueQueue>
{
public:
    void set(ParamID idIn, int32 offsetIn, ParamValue valueIn)
    {
        id = idIn;
        offset = offsetIn;
        value = valueIn;
    }

    ParamID PLUGIN_API getParameterId() override { return id; }
    // Always exactly one point, set by set(); only index 0 is readable.
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& valueOut) override
    {
        if (index != 0)
            return kResultFalse;
        sampleOffset = offset;
        valueOut = value;
        return kResultOk;
    }
    // The component may only read this queue, so adding points is refused.
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }

private:
    ParamID id = 0;
    int32 offset = 0;
    ParamValue value = 0.0;
};

bool lastPoint(IParamValueQueue* queue, int32& offset, ParamValue& value)
{
    const int32 points = queue != nullptr ? queue->getPointCount() : 0;
    // False for a null or empty queue or a failed read; otherwise offset and value hold the
    // queue's last point.
    return points > 0 && queue->getPoint(points - 1, offset, value) == kResultOk;
}

// The host's parameter changes of a block that selects a factory program, as the component
// gets them: the program's settings, at the program change's offset, in place of the change
// itself and of the host's own changes before it (the framework's wrapper takes the last point
// of a queue). A host change at the program's offset or after it still follows: a host may
// queue a value set just after loading the program into the same block at the same offset
// (Ardour does), and the order within one offset is not known. Nothing here allocates: it
// lives on the stack of process.
class ProgramChanges final : public Scoped<IParameterChanges>
{
public:
    // False, and nothing to do, when the block selects no program.
    bool take(IParameterChanges* hostIn, const ParameterIds& idsIn)
    {
        // Both pointers are kept for the getters below, so the host's changes and the id list must
        // outlive this object, which lives within one process call.
        host = hostIn;
        ids = &idsIn;
        if (host == nullptr)
            return false;
        const int32 count = host->getParameterCount();
        bool found = false;
        ParamValue value = 0.0;
        // Every queue is scanned: if several carry the program id, the last one found sets the
        // offset and value.
        for (int32 i = 0; i < count; ++i)
        {
            IParamValueQueue* queue = host->getParameterData(i);
            if (queue != nullptr && queue->getParameterId() == kVoicingProgramId &&
                lastPoint(queue, offset, value))
                found = true;
        }
        if (!found)
            return false;
        // settings and ids are indexed together, so entry p of each refers to the same parameter.
        const VoicingValues settings = voicingProgramSettings(voicingProgram(value));
        ownCount = 0;
        // A setting the host itself changes at or after the program's offset is left out, and the
        // host's queue is passed instead. With the program at offset 64, a host gain point at 100
        // keeps the host's queue; a point at 10 is dropped in favour of the program's value at 64.
        for (size_t p = 0; p < settings.size(); ++p)
            if (!hostKeeps((*ids)[p]))
                own[(size_t)ownCount++].set((*ids)[p], offset, settings[p]);
        return true;
    }

    // Tells the host what the program set, as a processor reports its own changes.
    void report(IParameterChanges* output)
    {
        if (output == nullptr)
            return;
        for (int32 i = 0; i < ownCount; ++i)
        {
            PointQueue& q = own[(size_t)i];
            int32 sampleOffset = 0;
            ParamValue value = 0.0;
            // Reads back the single point that take() stored.
            q.getPoint(0, sampleOffset, value);
            int32 index = 0;
            // Each setting goes out as its own queue with one point, at the program change's
            // offset.
            if (IParamValueQueue* queue = output->addParameterData(q.getParameterId(), index))
                queue->addPoint(sampleOffset, value, index);
        }
    }

    // Counted afresh on each call by scanning the host's queues: own queues plus every host queue
    // that keeps() passes.
    int32 PLUGIN_API getParameterCount() override
    {
        int32 kept = 0;
        const int32 count = host->getParameterCount();
        for (int32 i = 0; i < count; ++i)
            if (keeps(host->getParameterData(i)))
                ++kept;
        return ownCount + kept;
    }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        if (index < 0)
            return nullptr;
        // Indices run over own queues first, then kept host queues in host order. With ownCount 3,
        // index 4 is the second kept host queue.
        if (index < ownCount)
            return &own[(size_t)index];
        int32 wanted = index - ownCount;
        const int32 count = host->getParameterCount();
        for (int32 i = 0; i < count; ++i)
        {
            IParamValueQueue* queue = host->getParameterData(i);
            // The comparison happens before the decrement, so the queue is returned when wanted
            // reaches zero.
            if (keeps(queue) && wanted-- == 0)
                return queue;
        }
        return nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override
    {
        // The component cannot add to its input changes.
        return nullptr;
    }

private:
    bool setsParameter(ParamID id) const
    {
        for (ParamID p : *ids)
            if (p == id)
                return true;
        return false;
    }

    // Whether the host changes this parameter at or after the program change in this block.
    bool hostKeeps(ParamID id) const
    {
        const int32 count = host->getParameterCount();
        for (int32 i = 0; i < count; ++i)
        {
            IParamValueQueue* queue = host->getParameterData(i);
            int32 at = 0;
            ParamValue value = 0.0;
            if (queue != nullptr && queue->getParameterId() == id && lastPoint(queue, at, value) &&
                at >= offset)
                return true;
        }
        return false;
    }

    bool keeps(IParamValueQueue* queue) const
    {
        if (queue == nullptr)
            return false;
        const ParamID id = queue->getParameterId();
        if (id == kVoicingProgramId)
            return false;
        // Drops the program change itself, and drops host changes to a parameter the program sets
        // unless hostKeeps(); every other host queue passes.
        return !setsParameter(id) || hostKeeps(id);
    }

    IParameterChanges* host = nullptr;
    const ParameterIds* ids = nullptr;
    int32 offset = 0;
    std::array<PointQueue, kNumParameters> own;
    int32 ownCount = 0;
};

class ComponentProxy final : public Shared<IComponent, IAudioProcessor, IProcessContextRequirements>
{
public:
    ComponentProxy(IComponent* componentIn, IAudioProcessor* processorIn,
                   IProcessContextRequirements* contextIn, IConnectionPoint* connectionIn)
        : component(componentIn), processor(processorIn), contextNeeds(contextIn)
    {
        // The connection exists only when the component offers a connection point, and
        // otherInterface() answers only through it.
        if (connectionIn != nullptr)
            connection.emplace(*static_cast<IComponent*>(this), connectionIn);
        // Reads counts at construction, so process() has values even before the first setActive.
        readArrangedChannels();
    }

    ~ComponentProxy() override
    {
        // The connection is dropped first; the interface references from makeComponentProxy are
        // then released, with contextNeeds possibly null.
        connection.reset();
        if (contextNeeds != nullptr)
            contextNeeds->release();
        processor->release();
        component->release();
    }

    // IPluginBase
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        return component->initialize(context);
    }
    tresult PLUGIN_API terminate() override { return component->terminate(); }

    // IComponent
    tresult PLUGIN_API getControllerClassId(TUID classId) override
    {
        return component->getControllerClassId(classId);
    }
    tresult PLUGIN_API setIoMode(IoMode mode) override { return component->setIoMode(mode); }
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override
    {
        return component->getBusCount(type, dir);
    }
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index,
                                  BusInfo& bus) override
    {
        return component->getBusInfo(type, dir, index, bus);
    }
    tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override
    {
        return component->getRoutingInfo(inInfo, outInfo);
    }
    tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index,
                                   TBool state) override
    {
        return component->activateBus(type, dir, index, state);
    }
    tresult PLUGIN_API setActive(TBool state) override
    {
        // Arrangements change only while inactive, so they hold from here until processing.
        if (state)
            readArrangedChannels();
        return component->setActive(state);
    }
    tresult PLUGIN_API setState(IBStream* state) override { return component->setState(state); }
    tresult PLUGIN_API getState(IBStream* state) override { return component->getState(state); }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                          SpeakerArrangement* outputs, int32 numOuts) override
    {
        const tresult result = processor->setBusArrangements(inputs, numIns, outputs, numOuts);
        // Counts are read again whatever the result, so they follow what the processor now
        // reports.
        readArrangedChannels();
        return result;
    }
    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index,
                                         SpeakerArrangement& arr) override
    {
        return processor->getBusArrangement(dir, index, arr);
    }
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override
    {
        return processor->canProcessSampleSize(symbolicSampleSize);
    }
    uint32 PLUGIN_API getLatencySamples() override { return processor->getLatencySamples(); }
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override
    {
        return processor->setupProcessing(setup);
    }
    tresult PLUGIN_API setProcessing(TBool state) override
    {
        return processor->setProcessing(state);
    }
    uint32 PLUGIN_API getTailSamples() override { return processor->getTailSamples(); }

    // IProcessContextRequirements: what the framework asks of the host's process context; a
    // component that does not say needs everything.
    uint32 PLUGIN_API getProcessContextRequirements() override
    {
        // All bits set asks for every field of the process context.
        return contextNeeds != nullptr ? contextNeeds->getProcessContextRequirements() : ~uint32(0);
    }

    tresult PLUGIN_API process(ProcessData& data) override
    {
        ProgramChanges programChanges;
        // A shallow copy: the host's ProcessData is left untouched apart from the output fix-ups
        // below.
        ProcessData arranged = data;
        if (programChanges.take(data.inputParameterChanges, parameterIds))
        {
            arranged.inputParameterChanges = &programChanges;
            // Settings are reported only when a program was found, and before the component runs.
            programChanges.report(data.outputParameterChanges);
        }
        // Without surplus channels the host's buses go through as they are.
        if (!hasSurplusChannels(data))
            return processor->process(arranged);

        // Sized kMaxBuses, which is enough because hasSurplusChannels() is false when either side
        // has more buses.
        std::array<AudioBusBuffers, kMaxBuses> inputs;
        std::array<AudioBusBuffers, kMaxBuses> outputs;
        if (data.numInputs > 0)
        {
            clampBuses(data.inputs, data.numInputs, inputChannels, inputs.data());
            arranged.inputs = inputs.data();
        }
        if (data.numOutputs > 0)
        {
            clampBuses(data.outputs, data.numOutputs, outputChannels, outputs.data());
            arranged.outputs = outputs.data();
        }
        const tresult result = processor->process(arranged);
        // The component wrote silence flags into the clamped copies, so they are copied back.
        // Surplus channels are then zeroed: with a mono arrangement and two host channels, channel
        // 1 is cleared and flagged.
        for (int32 bus = 0; bus < data.numOutputs; ++bus)
        {
            AudioBusBuffers& host = data.outputs[bus];
            host.silenceFlags = outputs[(size_t)bus].silenceFlags;
            for (int32 channel = outputs[(size_t)bus].numChannels; channel < host.numChannels;
                 ++channel)
                silence(host, channel, data.numSamples, data.symbolicSampleSize);
        }
        return result;
    }

private:
    using ChannelCounts = std::array<std::atomic<int32>, kMaxBuses>;

    void readArrangedChannels()
    {
        readArrangedChannels(kInput, inputChannels);
        readArrangedChannels(kOutput, outputChannels);
    }

    void readArrangedChannels(BusDirection dir, ChannelCounts& counts)
    {
        // Every one of the kMaxBuses slots is written, so stale counts from a larger earlier
        // layout are cleared.
        const int32 buses = component->getBusCount(kAudio, dir);
        for (int32 bus = 0; bus < kMaxBuses; ++bus)
        {
            SpeakerArrangement arrangement = 0;
            const bool known =
                bus < buses && processor->getBusArrangement(dir, bus, arrangement) == kResultTrue;
            // Relaxed order only makes each count atomic; it does not order the counts against
            // other data.
            counts[(size_t)bus].store(known ? SpeakerArr::getChannelCount(arrangement)
                                            : kUnknownChannels,
                                      std::memory_order_relaxed);
        }
    }

    static bool exceeds(const AudioBusBuffers* buses, int32 count, const ChannelCounts& arranged)
    {
        for (int32 bus = 0; bus < count; ++bus)
        {
            const int32 channels = arranged[(size_t)bus].load(std::memory_order_relaxed);
            // True as soon as any bus has more channels than its known arrangement.
            if (channels != kUnknownChannels && buses[bus].numChannels > channels)
                return true;
        }
        return false;
    }

    bool hasSurplusChannels(const ProcessData& data) const
    {
        // With more buses than are tracked, or with null bus arrays, no clamping is done and the
        // host's data is passed through.
        if (data.numInputs > kMaxBuses || data.numOutputs > kMaxBuses)
            return false;
        if ((data.numInputs > 0 && data.inputs == nullptr) ||
            (data.numOutputs > 0 && data.outputs == nullptr))
            return false;
        return exceeds(data.inputs, data.numInputs, inputChannels) ||
               exceeds(data.outputs, data.numOutputs, outputChannels);
    }

    static void clampBuses(const AudioBusBuffers* host, int32 count, const ChannelCounts& arranged,
                           AudioBusBuffers* clamped)
    {
        for (int32 bus = 0; bus < count; ++bus)
        {
            // The whole struct is copied, so the clamped bus still points at the host's channel
            // buffers; only numChannels shrinks.
            clamped[bus] = host[bus];
            const int32 channels = arranged[(size_t)bus].load(std::memory_order_relaxed);
            if (channels != kUnknownChannels && clamped[bus].numChannels > channels)
                clamped[bus].numChannels = channels;
        }
    }

    static void silence(AudioBusBuffers& bus, int32 channel, int32 samples, int32 sampleSize)
    {
        // The sample size picks the 64- or 32-bit buffer array, and null arrays or channels are
        // skipped.
        if (sampleSize == kSample64)
        {
            if (bus.channelBuffers64 != nullptr && bus.channelBuffers64[channel] != nullptr)
                std::memset(bus.channelBuffers64[channel], 0, sizeof(Sample64) * (size_t)samples);
        }
        else if (bus.channelBuffers32 != nullptr && bus.channelBuffers32[channel] != nullptr)
        {
            std::memset(bus.channelBuffers32[channel], 0, sizeof(Sample32) * (size_t)samples);
        }
        // silenceFlags has 64 bits, so channels from 64 up are zeroed but not flagged.
        if (channel < 64)
            bus.silenceFlags |= uint64(1) << channel;
    }

    // The one interface the component hands out through a part of its own. Units and
    // programs (IUnitInfo) are the edit controller's, where the voicings are listed: hosts ask
    // the component first, whose list holds the processor's one nameless program.
    void* otherInterface(const TUID asked) override
    {
        return connection ? connection->answer(asked) : nullptr;
    }

    IComponent* const component;
    IAudioProcessor* const processor;
    IProcessContextRequirements* const contextNeeds;
    std::optional<ConnectionPoint> connection;
    // Computed once per proxy and used by every process call.
    const ParameterIds parameterIds = voicingParameterIds();
    ChannelCounts inputChannels;
    ChannelCounts outputChannels;
};

} // namespace

FUnknown* makeComponentProxy(FUnknown* instance)
{
    // Both interfaces are required; if only one is found, its reference is released before
    // returning null.
    IComponent* component = queryOf<IComponent>(instance);
    IAudioProcessor* processor = queryOf<IAudioProcessor>(instance);
    if (component == nullptr || processor == nullptr)
    {
        if (component != nullptr)
            component->release();
        if (processor != nullptr)
            processor->release();
        return nullptr;
    }
    // Casting to IComponent* picks one FUnknown base, avoiding an ambiguous conversion.
    return static_cast<IComponent*>(
        new ComponentProxy(component, processor, queryOf<IProcessContextRequirements>(instance),
                           queryOf<IConnectionPoint>(instance)));
}

} // namespace cdv::vst3
