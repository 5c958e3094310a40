// The VST3 as a host that speaks only the VST3 interfaces sees it (no framework on the host
// side): loaded through its entry point and driven in the order Ardour drives it.
#include "PluginHost.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cdvhost;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{

std::string narrow(const String128 text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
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
    RawVst3()
    {
        if (!library.open(CINDERVALE_VST3_MODULE))
            throw std::runtime_error("cannot open " + std::string(CINDERVALE_VST3_MODULE));
        using EntryFn = bool (*)(void*);
        using FactoryFn = IPluginFactory* (*)();
        auto entry = (EntryFn)library.getFunction("ModuleEntry");
        auto getFactory = (FactoryFn)library.getFunction("GetPluginFactory");
        if (entry == nullptr || getFactory == nullptr || !entry(library.getNativeHandle()))
            throw std::runtime_error("no VST3 entry point");
        factory = getFactory();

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
        if (auto exit = (bool (*)())library.getFunction("ModuleExit"))
            exit();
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
    // the host passed.
    Signal process(const Signal& input, int32 hostChannels, int32 blockSize)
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
            EXPECT_EQ(processor->process(data), kResultOk);
            for (int32 c = 0; c < hostChannels; ++c)
                std::copy_n(out[(size_t)c].begin(), count, output[(size_t)c].begin() + start);
        }
        return output;
    }

    juce::DynamicLibrary library;
    IPluginFactory* factory = nullptr;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IConnectionPoint* componentPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
};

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

} // namespace
