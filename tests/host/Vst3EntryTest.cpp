// The VST3 as a host that speaks only the VST3 interfaces sees it (no framework on the host
// side): loaded through its entry point and driven in the order Ardour drives it.
#include "PluginHost.h"
#include "Vst3Module.h"

#include "engine/Voicings.h"
#include "formats/Vst3FactoryVoicings.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/iupdatehandler.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstautomationstate.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidilearn.h>
#include <pluginterfaces/vst/ivstnoteexpression.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstparameterfunctionname.h>
#include <pluginterfaces/vst/ivstphysicalui.h>
#include <pluginterfaces/vst/ivstplugview.h>
#include <pluginterfaces/vst/ivstprefetchablesupport.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstrepresentation.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cdvhost;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

template <size_t size> std::string narrow(const char16 (&text)[size])
{
    std::string out;
    for (size_t i = 0; i < size && text[i] != 0; ++i)
        out += (char)text[i];
    return out;
}

template <typename Interface> Interface* query(FUnknown* object)
{
    void* result = nullptr;
    if (object->queryInterface(Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(result);
}

class RawVst3
{
public:
    RawVst3() : module(Vst3Module::load()), factory(module->factory())
    {
        TUID componentId{};
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info{};
            factory->getClassInfo(i, &info);
            if (std::strcmp(info.category, kVstAudioEffectClass) == 0)
                std::memcpy(componentId, info.cid, sizeof(TUID));
        }
        factory->createInstance(componentId, IComponent::iid, (void**)&component);
        if (component == nullptr)
            throw std::runtime_error("no component");
        component->initialize(nullptr);
        processor = query<IAudioProcessor>(component);

        TUID controllerId{};
        component->getControllerClassId(controllerId);
        factory->createInstance(controllerId, IEditController::iid, (void**)&controller);
        if (processor == nullptr || controller == nullptr)
            throw std::runtime_error("no processor or controller");
        controller->initialize(nullptr);
        componentPoint = query<IConnectionPoint>(component);
        controllerPoint = query<IConnectionPoint>(controller);
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
    }

    ~RawVst3()
    {
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
        componentPoint->release();
        controllerPoint->release();
        controller->terminate();
        controller->release();
        processor->release();
        component->terminate();
        component->release();
        factory->release();
    }

    // What Ardour does for a track of the given width: the bus arrangement follows the track,
    // the buses are switched on, and processing starts.
    void start(SpeakerArrangement arrangement, int32 blockSize)
    {
        component->activateBus(kAudio, kInput, 0, true);
        component->activateBus(kAudio, kOutput, 0, true);
        SpeakerArrangement in = arrangement, out = arrangement;
        processor->setBusArrangements(&in, 1, &out, 1);
        ProcessSetup setup{kRealtime, kSample32, blockSize, 48000.0};
        processor->setupProcessing(setup);
        component->setActive(true);
        processor->setProcessing(true);
    }

    void stop()
    {
        processor->setProcessing(false);
        component->setActive(false);
    }

    // Processes the signal in blocks, passing hostChannels channel buffers per bus whatever the
    // arrangement; a channel the signal lacks is silent on input. The output keeps every channel
    // the host passed. beforeBlock, if given, may add the block's parameter changes.
    Signal process(const Signal& input, int32 hostChannels, int32 blockSize,
                   const std::function<void(int block, ProcessData&)>& beforeBlock = {})
    {
        const int samples = (int)input[0].size();
        Signal output = makeSignal(hostChannels, samples, 0.0f);
        std::vector<std::vector<float>> in((size_t)hostChannels,
                                           std::vector<float>((size_t)blockSize));
        std::vector<std::vector<float>> out((size_t)hostChannels,
                                            std::vector<float>((size_t)blockSize));
        std::vector<float*> inPointers, outPointers;
        for (int32 c = 0; c < hostChannels; ++c)
        {
            inPointers.push_back(in[(size_t)c].data());
            outPointers.push_back(out[(size_t)c].data());
        }
        for (int start = 0; start < samples; start += blockSize)
        {
            const int count = std::min(blockSize, samples - start);
            for (int32 c = 0; c < hostChannels; ++c)
            {
                for (int i = 0; i < count; ++i)
                    in[(size_t)c][(size_t)i] =
                        (size_t)c < input.size() ? input[(size_t)c][(size_t)(start + i)] : 0.0f;
                // Whatever the plug-in leaves unwritten shows as this marker.
                std::fill(out[(size_t)c].begin(), out[(size_t)c].end(), 0.5f);
            }
            AudioBusBuffers inBus{}, outBus{};
            inBus.numChannels = hostChannels;
            inBus.channelBuffers32 = inPointers.data();
            outBus.numChannels = hostChannels;
            outBus.channelBuffers32 = outPointers.data();
            ProcessData data{};
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = count;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inBus;
            data.outputs = &outBus;
            if (beforeBlock)
                beforeBlock(start / blockSize, data);
            EXPECT_EQ(processor->process(data), kResultOk);
            for (int32 c = 0; c < hostChannels; ++c)
                std::copy_n(out[(size_t)c].begin(), count, output[(size_t)c].begin() + start);
        }
        return output;
    }

    const std::shared_ptr<Vst3Module> module;
    IPluginFactory* const factory;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IConnectionPoint* componentPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
};

// One block's parameter changes, as a host hands them to the processor or the processor
// reports its own: a queue of points per parameter.
class BlockChanges final : public IParameterChanges
{
public:
    class Queue final : public IParamValueQueue
    {
    public:
        explicit Queue(ParamID idIn) : id(idIn) {}
        tresult PLUGIN_API queryInterface(const TUID, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
        ParamID PLUGIN_API getParameterId() override { return id; }
        int32 PLUGIN_API getPointCount() override { return (int32)points.size(); }
        tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
        {
            if (index < 0 || index >= (int32)points.size())
                return kResultFalse;
            offset = points[(size_t)index].first;
            value = points[(size_t)index].second;
            return kResultOk;
        }
        tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override
        {
            index = (int32)points.size();
            points.emplace_back(offset, value);
            return kResultOk;
        }

        const ParamID id;
        std::vector<std::pair<int32, ParamValue>> points;
    };

    void add(ParamID id, int32 offset, ParamValue value)
    {
        int32 index = 0;
        addParameterData(id, index)->addPoint(offset, value, index);
    }

    // The last value of each parameter in the block.
    std::map<ParamID, ParamValue> lastValues() const
    {
        std::map<ParamID, ParamValue> values;
        for (const auto& q : queues)
            if (!q->points.empty())
                values[q->id] = q->points.back().second;
        return values;
    }

    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return (int32)queues.size(); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < (int32)queues.size() ? queues[(size_t)index].get() : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->id == id)
            {
                index = (int32)i;
                return queues[i].get();
            }
        index = (int32)queues.size();
        queues.push_back(std::make_unique<Queue>(id));
        return queues.back().get();
    }

private:
    std::vector<std::unique_ptr<Queue>> queues;
};

// The name a host lists for a factory program: the voicing as the editor's box names it,
// numbered in two digits so that hosts sorting the names as text keep them in order.
std::string programName(int program)
{
    char number[4];
    std::snprintf(number, sizeof number, "%02d", program + 1);
    return std::string(number) + ". " + kPresetNames[program];
}

// What a factory program sets, normalised, in host order: the voicing, its AUTO clean-up
// amount, every other parameter at its default.
std::vector<ParamValue> programSettings(int program)
{
    std::vector<ParamValue> values;
    for (int i = 0; i < kNumParameters; ++i)
        values.push_back(toNormalised(i, kParameters[i].defaultValue));
    values[presetIndex] = toNormalised(presetIndex, (float)program);
    values[ns1Index] = toNormalised(ns1Index, cdv::autoNs1Percent(program));
    return values;
}

std::vector<ParamID> parameterIds(IEditController& controller)
{
    std::vector<ParamID> ids;
    for (int32 i = 0; i < kNumParameters; ++i)
    {
        ParameterInfo info{};
        controller.getParameterInfo(i, info);
        ids.push_back(info.id);
    }
    return ids;
}

// The factory programs' parameter: the one that is a program change.
ParameterInfo programParameter(IEditController& controller)
{
    ParameterInfo found{};
    int count = 0;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        ParameterInfo info{};
        if (controller.getParameterInfo(i, info) == kResultOk &&
            (info.flags & ParameterInfo::kIsProgramChange) != 0)
        {
            found = info;
            ++count;
        }
    }
    EXPECT_EQ(count, 1);
    return found;
}

// Ardour 7.3 arranges the buses of a mono track as mono but still passes two channels per bus,
// the count it read when it created the plug-in. The plug-in must process the one channel the
// arrangement has exactly as for a host that passes one, and leave the surplus output silent.
TEST(Vst3EntryTest, MonoArrangementWithSurplusHostChannelsIsProcessed)
{
    auto random = testRandom();
    const Signal input = noise(1, 24000, 0.3f, random);
    Signal reference;
    for (const int32 hostChannels : {2, 1})
    {
        SCOPED_TRACE(testing::Message() << hostChannels << " host channels");
        RawVst3 host;
        host.start(SpeakerArr::kMono, 512);
        SpeakerArrangement arranged = 0;
        ASSERT_EQ(host.processor->getBusArrangement(kOutput, 0, arranged), kResultTrue);
        ASSERT_EQ(arranged, SpeakerArr::kMono);
        const Signal output = host.process(input, hostChannels, 512);
        host.stop();

        ASSERT_TRUE(allFinite(output));
        EXPECT_LT(peak(output), kSafetyBound);
        EXPECT_GT(rms({output[0]}), 0.01f);
        for (size_t surplus = 1; surplus < output.size(); ++surplus)
            EXPECT_EQ(peak({output[surplus]}), 0.0f);
        if (reference.empty())
            reference = {output[0]};
        else
            EXPECT_EQ(firstDifference({output[0]}, reference), -1);
    }
}

// With the stereo arrangement and two channels the block path is the framework's own.
TEST(Vst3EntryTest, StereoArrangementIsProcessed)
{
    auto random = testRandom();
    RawVst3 host;
    host.start(SpeakerArr::kStereo, 512);
    const Signal output = host.process(noise(2, 24000, 0.3f, random), 2, 512);
    host.stop();
    ASSERT_TRUE(allFinite(output));
    EXPECT_LT(peak(output), kSafetyBound);
    for (const auto& channel : output)
        EXPECT_GT(rms({channel}), 0.01f);
}

// The voicing choice is a list with its names, and a name sets it; switches stay switches.
TEST(Vst3EntryTest, PresetIsAListOfItsNames)
{
    RawVst3 host;
    int lists = 0;
    for (int32 i = 0; i < host.controller->getParameterCount(); ++i)
    {
        ParameterInfo info{};
        ASSERT_EQ(host.controller->getParameterInfo(i, info), kResultOk);
        const std::string title = narrow(info.title);
        SCOPED_TRACE(title);
        const bool isList = (info.flags & ParameterInfo::kIsList) != 0;
        if (title != "Preset")
        {
            EXPECT_FALSE(isList);
            continue;
        }
        ++lists;
        EXPECT_TRUE(isList);
        ASSERT_EQ(info.stepCount, 11);
        for (int step = 0; step <= info.stepCount; ++step)
        {
            const ParamValue value = step / 11.0;
            String128 text{};
            ASSERT_EQ(host.controller->getParamStringByValue(info.id, value, text), kResultOk);
            EXPECT_EQ(narrow(text), kPresetNames[step]);

            String128 name{};
            for (size_t k = 0; kPresetNames[step][k] != 0; ++k)
                name[k] = (TChar)kPresetNames[step][k];
            ParamValue parsed = -1.0;
            ASSERT_EQ(host.controller->getParamValueByString(info.id, name, parsed), kResultOk);
            EXPECT_NEAR(parsed, value, 1e-6);
        }
    }
    EXPECT_EQ(lists, 1);
}

// The twelve voicings are the factory programs as Ardour reads them: the one program-change
// parameter (behind the eleven, not automatable, so no twelfth automatable control) and the
// program list of its unit; a host without the list reads the parameter's step names.
TEST(Vst3EntryTest, FactoryProgramsAreTheTwelveVoicings)
{
    RawVst3 host;
    ASSERT_EQ(host.controller->getParameterCount(), kNumParameters + 1);
    int automatable = 0;
    for (int32 i = 0; i < host.controller->getParameterCount(); ++i)
    {
        ParameterInfo info{};
        ASSERT_EQ(host.controller->getParameterInfo(i, info), kResultOk);
        if (i < kNumParameters)
            EXPECT_EQ(narrow(info.title), kParameters[i].name);
        automatable += (info.flags & ParameterInfo::kCanAutomate) != 0 ? 1 : 0;
    }
    EXPECT_EQ(automatable, kNumParameters);

    const ParameterInfo program = programParameter(*host.controller);
    ParameterInfo last{};
    ASSERT_EQ(host.controller->getParameterInfo(kNumParameters, last), kResultOk);
    EXPECT_EQ(last.id, program.id);
    EXPECT_EQ(program.stepCount, 11);
    EXPECT_EQ(program.flags & ParameterInfo::kCanAutomate, 0);

    // Ardour and the framework's host read the component's unit information before the
    // controller's: the component must leave that to the controller.
    IUnitInfo* componentUnits = query<IUnitInfo>(host.component);
    EXPECT_EQ(componentUnits, nullptr);
    if (componentUnits != nullptr)
        componentUnits->release();
    IUnitInfo* units = query<IUnitInfo>(host.controller);
    ASSERT_NE(units, nullptr);
    ProgramListID listId = kNoProgramListId;
    for (int32 u = 0; u < units->getUnitCount(); ++u)
    {
        UnitInfo unit{};
        if (units->getUnitInfo(u, unit) == kResultOk && unit.id == program.unitId)
            listId = unit.programListId;
    }
    std::vector<std::string> listed;
    for (int32 l = 0; l < units->getProgramListCount(); ++l)
    {
        ProgramListInfo list{};
        if (units->getProgramListInfo(l, list) != kResultOk || list.id != listId)
            continue;
        for (int32 p = 0; p < list.programCount; ++p)
        {
            String128 name{};
            EXPECT_EQ(units->getProgramName(list.id, p, name), kResultOk);
            listed.push_back(narrow(name));
        }
    }
    units->release();
    std::vector<std::string> expected;
    for (int p = 0; p < 12; ++p)
        expected.push_back(programName(p));
    EXPECT_EQ(listed, expected);
    // Ardour lists a VST3's programs as presets sorted by name.
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));

    for (int p = 0; p < 12; ++p)
    {
        String128 text{};
        ASSERT_EQ(host.controller->getParamStringByValue(program.id, p / 11.0, text), kResultOk);
        EXPECT_EQ(narrow(text), programName(p));
    }
}

// Ardour loads a factory program by handing the program change to the controller and, in the
// next block, to the processor. Both sides then hold the program's settings, the processor
// reports them to the host, and the audio is that of the same settings made by hand: after
// other values were set, also earlier in the same block; with host changes at the program's
// offset or later in the block still taking effect (a host may queue a value set just after
// the load at the same offset); and while the transport plays (when the framework leaves the
// processor's values to the blocks).
TEST(Vst3EntryTest, ProgramSetsTheVoicingOnBothSides)
{
    struct Case
    {
        int program;
        bool laterHostChange;
        bool playing;
    };
    std::vector<Case> cases;
    for (int program = 0; program < 12; ++program)
        cases.push_back({program, false, false});
    cases.push_back({7, true, false});
    cases.push_back({4, false, true});
    cases.push_back({10, true, true});

    auto random = testRandom();
    const Signal input = noise(2, 8 * 512, 0.3f, random);
    constexpr int kProgramBlock = 2;
    for (const Case& c : cases)
    {
        const int program = c.program;
        const bool laterHostChange = c.laterHostChange, playing = c.playing;
        SCOPED_TRACE(testing::Message() << programName(program)
                                        << (laterHostChange ? ", host changes at and after it" : "")
                                        << (playing ? ", playing" : ""));
        const std::vector<ParamValue> settings = programSettings(program);
        constexpr int32 kProgramOffset = 200;
        constexpr ParamValue kLaterNs1 = 0.8;
        constexpr int32 kLaterOffset = 300;
        constexpr ParamValue kSameOffsetDelayMix = 0.6;

        RawVst3 byProgram, byHand;
        const std::vector<ParamID> ids = parameterIds(*byProgram.controller);
        ASSERT_EQ(ids, parameterIds(*byHand.controller));
        const ParamID programId = programParameter(*byProgram.controller).id;

        // Values other than the program's, set by the host before it loads the program.
        const auto earlier = [&](BlockChanges& changes)
        {
            changes.add(ids[qualityIndex], 0, 0.9);
            changes.add(ids[outputIndex], 0, 0.2);
            changes.add(ids[reverbOnIndex], 0, 0.0);
            changes.add(ids[ns1Index], 0, 0.3);
            changes.add(ids[presetIndex], 0, 1.0);
        };
        ProcessContext context{};
        context.state = ProcessContext::kPlaying;
        context.sampleRate = 48000.0;

        const ParamValue programValue = program / 11.0;

        // Each block's changes, kept until the end: the program run's come first, the
        // input and output of block b at 2b and 2b + 1.
        std::vector<std::unique_ptr<BlockChanges>> held;
        const auto programBlocks = [&](int block, ProcessData& data)
        {
            auto& in = *held.emplace_back(std::make_unique<BlockChanges>());
            auto& out = *held.emplace_back(std::make_unique<BlockChanges>());
            if (block == 0)
                earlier(in);
            if (block == kProgramBlock)
            {
                // As Ardour loads a program: to the controller, and to the processor in
                // the next block.
                EXPECT_EQ(byProgram.controller->setParamNormalized(programId, programValue),
                          kResultOk);
                in.add(ids[aggressionIndex], 0, 0.1);
                in.add(programId, kProgramOffset, programValue);
                if (laterHostChange)
                {
                    in.add(ids[ns1Index], kLaterOffset, kLaterNs1);
                    in.add(ids[delayMixIndex], kProgramOffset, kSameOffsetDelayMix);
                }
            }
            data.inputParameterChanges = &in;
            data.outputParameterChanges = &out;
            if (playing)
                data.processContext = &context;
        };
        const auto handBlocks = [&](int block, ProcessData& data)
        {
            auto& in = *held.emplace_back(std::make_unique<BlockChanges>());
            if (block == 0)
                earlier(in);
            if (block == kProgramBlock)
            {
                for (int i = 0; i < kNumParameters; ++i)
                {
                    byHand.controller->setParamNormalized(ids[(size_t)i], settings[(size_t)i]);
                    in.add(ids[(size_t)i], 0, settings[(size_t)i]);
                }
                if (laterHostChange)
                {
                    in.add(ids[ns1Index], kLaterOffset, kLaterNs1);
                    in.add(ids[delayMixIndex], kProgramOffset, kSameOffsetDelayMix);
                }
            }
            data.inputParameterChanges = &in;
            if (playing)
                data.processContext = &context;
        };

        byProgram.start(SpeakerArr::kStereo, 512);
        byHand.start(SpeakerArr::kStereo, 512);
        const Signal programmed = byProgram.process(input, 2, 512, programBlocks);
        const Signal handSet = byHand.process(input, 2, 512, handBlocks);
        byProgram.stop();
        byHand.stop();

        // The controller holds the program's settings.
        EXPECT_NEAR(byProgram.controller->getParamNormalized(programId), programValue, 1e-9);
        for (int i = 0; i < kNumParameters; ++i)
            EXPECT_NEAR(byProgram.controller->getParamNormalized(ids[(size_t)i]),
                        settings[(size_t)i], 1e-6)
                << kParameters[i].name << " on the controller";

        // The block that carried the change reported the program's settings; a parameter the
        // host changed later in the block is the host's.
        auto reported = held[(size_t)kProgramBlock * 2 + 1]->lastValues();
        for (int i = 0; i < kNumParameters; ++i)
        {
            const bool hostsOwn = laterHostChange && (i == ns1Index || i == delayMixIndex);
            EXPECT_EQ(reported.count(ids[(size_t)i]), hostsOwn ? 0u : 1u)
                << kParameters[i].name << " reported";
            if (!hostsOwn && reported.count(ids[(size_t)i]) == 1)
                EXPECT_NEAR(reported[ids[(size_t)i]], settings[(size_t)i], 1e-6)
                    << kParameters[i].name << " reported";
        }
        EXPECT_EQ(reported.count(programId), 0u);

        ASSERT_TRUE(allFinite(programmed));
        EXPECT_GT(rms(slice(programmed, kProgramBlock * 512, 4 * 512)), 0.001f);
        EXPECT_EQ(firstDifference(programmed, handSet), -1);
    }
}

// Every interface a host may ask of the component, the controller or the module's factory (the
// SDK's hosting list of plug-in interfaces, the factory's and the base interfaces), and which
// of the three hands it out. The rest must be refused: anything else would be the framework's
// object under the proxy.
struct Face
{
    const char* name;
    const FUID& iid;
    bool component;
    bool controller;
    bool factory;
};
const Face kFaces[] = {
    {"FUnknown", FUnknown::iid, true, true, true},
    {"IPluginBase", IPluginBase::iid, true, true, false},
    {"IPluginFactory", IPluginFactory::iid, false, false, true},
    {"IPluginFactory2", IPluginFactory2::iid, false, false, true},
    {"IPluginFactory3", IPluginFactory3::iid, false, false, true},
    {"IComponent", IComponent::iid, true, false, false},
    {"IAudioProcessor", IAudioProcessor::iid, true, false, false},
    {"IProcessContextRequirements", IProcessContextRequirements::iid, true, false, false},
    {"IConnectionPoint", IConnectionPoint::iid, true, true, false},
    {"IEditController", IEditController::iid, false, true, false},
    {"IUnitInfo", IUnitInfo::iid, false, true, false},
    {"IEditController2", IEditController2::iid, false, false, false},
    {"IMidiMapping", IMidiMapping::iid, false, false, false},
    {"ChannelContext::IInfoListener", ChannelContext::IInfoListener::iid, false, false, false},
    {"IUnitData", IUnitData::iid, false, false, false},
    {"IProgramListData", IProgramListData::iid, false, false, false},
    {"IAudioPresentationLatency", IAudioPresentationLatency::iid, false, false, false},
    {"IPrefetchableSupport", IPrefetchableSupport::iid, false, false, false},
    {"IAutomationState", IAutomationState::iid, false, false, false},
    {"IParameterFinder", IParameterFinder::iid, false, false, false},
    {"IEditControllerHostEditing", IEditControllerHostEditing::iid, false, false, false},
    {"IKeyswitchController", IKeyswitchController::iid, false, false, false},
    {"INoteExpressionController", INoteExpressionController::iid, false, false, false},
    {"INoteExpressionPhysicalUIMapping", INoteExpressionPhysicalUIMapping::iid, false, false,
     false},
    {"IXmlRepresentationController", IXmlRepresentationController::iid, false, false, false},
    {"IMidiLearn", IMidiLearn::iid, false, false, false},
    {"IParameterFunctionName", IParameterFunctionName::iid, false, false, false},
    {"IDependent", IDependent::iid, false, false, false},
};

// The object's reference count, read as a host can: one more and one less.
uint32 references(FUnknown* object)
{
    object->addRef();
    return object->release();
}

void* ask(FUnknown* object, const FUID& iid, tresult& result)
{
    void* found = reinterpret_cast<void*>(1); // must be cleared on refusal
    result = object->queryInterface(iid.toTUID(), &found);
    return found;
}

// Walks every interface of the table on one object, and on every interface it hands out:
// each query is answered as the object answers it (identity, symmetry, transitivity), adds
// one reference to the object as a whole, and a refused one leaves the count and the pointer
// null. check is run on every interface handed out.
void walk(FUnknown* object, bool Face::*handsOut, const std::function<void(FUnknown*)>& check)
{
    std::map<std::string, void*> answers;
    const uint32 before = references(object);
    for (const Face& face : kFaces)
    {
        SCOPED_TRACE(face.name);
        tresult result = kResultFalse;
        void* found = ask(object, face.iid, result);
        const uint32 held = before + (uint32)answers.size();
        if (!(face.*handsOut))
        {
            EXPECT_EQ(result, kNoInterface);
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(references(object), held);
            continue;
        }
        ASSERT_EQ(result, kResultOk);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(references(object), held + 1);
        answers[face.name] = found;
    }
    void* identity = answers["FUnknown"];
    for (const auto& [name, pointer] : answers)
    {
        SCOPED_TRACE(std::string("through ") + name);
        auto* from = static_cast<FUnknown*>(pointer);
        for (const Face& face : kFaces)
        {
            SCOPED_TRACE(face.name);
            tresult result = kResultFalse;
            void* found = ask(from, face.iid, result);
            if (!(face.*handsOut))
            {
                EXPECT_EQ(found, nullptr);
                continue;
            }
            EXPECT_EQ(found, answers[face.name]);
            if (found != nullptr)
                static_cast<FUnknown*>(found)->release();
        }
        tresult result = kResultFalse;
        void* self = ask(from, FUnknown::iid, result);
        EXPECT_EQ(self, identity);
        if (self != nullptr)
            static_cast<FUnknown*>(self)->release();
        check(from);
    }
    for (const auto& answer : answers)
        static_cast<FUnknown*>(answer.second)->release();
    EXPECT_EQ(references(object), before);
}

// The component and the controller answer by COM's rules: every interface they hand out gives
// back the same object, answers every query as the object does, counts references as one, and
// only the interfaces the proxies own are handed out. Whatever the path, the controller lists
// the voicings as its programs and the component leaves programs to it.
TEST(Vst3EntryTest, InterfacesKeepTheObjectsIdentity)
{
    RawVst3 host;
    {
        SCOPED_TRACE("component");
        walk(host.component, &Face::component,
             [](FUnknown* path)
             {
                 EXPECT_EQ(query<IUnitInfo>(path), nullptr);
                 EXPECT_EQ(query<IEditController>(path), nullptr);
             });
    }
    {
        SCOPED_TRACE("controller");
        std::vector<std::string> expected;
        for (int p = 0; p < 12; ++p)
            expected.push_back(programName(p));
        walk(host.controller, &Face::controller,
             [&](FUnknown* path)
             {
                 IEditController* controller = query<IEditController>(path);
                 ASSERT_NE(controller, nullptr);
                 EXPECT_EQ(controller->getParameterCount(), kNumParameters + 1);
                 EXPECT_EQ(programParameter(*controller).stepCount, 11);
                 controller->release();

                 IUnitInfo* units = query<IUnitInfo>(path);
                 ASSERT_NE(units, nullptr);
                 ASSERT_EQ(units->getProgramListCount(), 1);
                 ProgramListInfo list{};
                 ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
                 std::vector<std::string> listed;
                 for (int32 p = 0; p < list.programCount; ++p)
                 {
                     String128 name{};
                     units->getProgramName(list.id, p, name);
                     listed.push_back(narrow(name));
                 }
                 EXPECT_EQ(listed, expected);
                 units->release();
             });
    }
}

// The module's factory answers by the same rules: Windows hosts ask it for its newer versions
// before anything else. Whatever the path, it lists the component and the controller, with the
// same names in its plain and its wide class information, and makes an instance only of a
// class it lists and an interface the instance has, leaving the pointer null otherwise.
TEST(Vst3EntryTest, FactoryKeepsItsIdentity)
{
    RawVst3 host;
    IPluginFactory* again = host.module->factory();
    EXPECT_EQ(again, host.factory); // one factory while a reference to it lives
    again->release();
    walk(host.factory, &Face::factory,
         [](FUnknown* path)
         {
             IPluginFactory3* factory = query<IPluginFactory3>(path);
             ASSERT_NE(factory, nullptr);
             std::vector<std::string> categories;
             for (int32 i = 0; i < factory->countClasses(); ++i)
             {
                 PClassInfo2 info{};
                 PClassInfoW wide{};
                 ASSERT_EQ(factory->getClassInfo2(i, &info), kResultOk);
                 ASSERT_EQ(factory->getClassInfoUnicode(i, &wide), kResultOk);
                 EXPECT_EQ(narrow(wide.name), info.name);
                 EXPECT_EQ(std::memcmp(wide.cid, info.cid, sizeof(TUID)), 0);
                 categories.push_back(info.category);
             }
             EXPECT_EQ(categories, (std::vector<std::string>{kVstAudioEffectClass,
                                                             kVstComponentControllerClass}));

             TUID unknown{};
             void* made = reinterpret_cast<void*>(1);
             EXPECT_NE(factory->createInstance(unknown, FUnknown::iid, &made), kResultOk);
             EXPECT_EQ(made, nullptr);
             PClassInfo controllerClass{};
             ASSERT_EQ(factory->getClassInfo(1, &controllerClass), kResultOk);
             made = reinterpret_cast<void*>(1);
             EXPECT_EQ(factory->createInstance(controllerClass.cid, IComponent::iid, &made),
                       kNoInterface);
             EXPECT_EQ(made, nullptr);
             factory->release();
         });
}

// The proxies add the program change beside the parameters by the IDs the framework's wrapper
// gives them: their own copy of its ID hash must give the same IDs.
TEST(Vst3EntryTest, ProgramParameterIdsAreTheFrameworks)
{
    RawVst3 host;
    const auto expected = cdv::vst3::voicingParameterIds();
    EXPECT_EQ(parameterIds(*host.controller),
              std::vector<ParamID>(expected.begin(), expected.end()));
}

} // namespace
