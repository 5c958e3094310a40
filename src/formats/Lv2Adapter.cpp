// The LV2 entry points of the plug-in: a thin layer over the framework's LV2 wrapper.
//
// The framework's wrapper (built into this library with its entry points renamed) publishes
// one stereo plug-in whose parameters are patch properties. That leaves two gaps that real
// hosts show:
// - A mono track has no plug-in of its own width: a host that feeds a mono track into the
//   stereo ports leaves one input and one output without a track channel, and what some hosts
//   hand that input is not silence (in Ardour 7.3, a tone that never decays after the playing
//   stops). So the bundle also holds a mono plug-in with one
//   input and one output port, whose processor is made with mono buses.
// - Hosts that keep their own value per parameter (generic controls, automation, saved
//   sessions) do so for control ports, and do not follow property values the plug-in sends.
//   So every parameter is also a control input port, appended after the wrapper's ports: a
//   value the host writes there reaches the parameter, and a change the user makes in the
//   plug-in's own editor is written back to the host through the UI, so both agree.
// - Activation, and a change of the host's nominal block length, clear the processor, as
//   LV2 hosts expect of it (see activate and setOptions below).
// Everything else (audio, events, state, the editor) is the framework wrapper's, reached
// through its own descriptors with its own instance handles.

#include "Lv2Layout.h"

#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/PluginCreation.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// The framework's entry points, renamed on this target so that these can wrap them.
extern "C" const LV2_Descriptor* juceLv2Descriptor(uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2UiDescriptor(uint32_t index);

namespace
{
constexpr int kParameters = cdv::ids::count;

struct Variant
{
    const char* uri;
    int channels;
};
const Variant kVariants[] = {{cdv::lv2::kStereoUri, 2}, {cdv::lv2::kMonoUri, 1}};

const LV2_Descriptor& wrapper()
{
    return *juceLv2Descriptor(0);
}

struct Instance
{
    LV2_Handle inner = nullptr;
    CindervaleAudioProcessor* processor = nullptr;
    uint32_t firstPort = 0;
    std::array<const float*, kParameters> ports{};
    // The port values last handed to the parameters; NaN until the first block, so that the
    // host's values (its defaults, or a session's) are taken then.
    std::array<float, kParameters> applied{};
    std::array<juce::RangedAudioParameter*, kParameters> parameters{};
    // The host's nominal block length, when it gives one through the options interface.
    LV2_URID nominalBlockLength = 0;
    LV2_URID atomInt = 0;
    int32_t nominal = 0;
};

// Hands the parameters the port values the host wrote since the last look.
void takePortValues(Instance& instance)
{
    for (size_t i = 0; i < size_t(kParameters); ++i)
    {
        const float* port = instance.ports[i];
        if (port == nullptr)
            continue;
        const float value = *port;
        // Only a change of the port moves the parameter, so the editor's own changes stand
        // until the host writes the port again. A non-finite port value is left to the
        // processor, which reads it as the default.
        if (std::memcmp(&value, &instance.applied[i], sizeof value) == 0)
            continue;
        instance.applied[i] = value;
        // A host echoing the plug-in's own value back (after a state restore, say) may carry
        // float noise from its own conversions; that is no change, and must not rewrite the
        // value the state set.
        auto* parameter = instance.parameters[i];
        const auto& range = parameter->getNormalisableRange();
        const float current = parameter->convertFrom0to1(parameter->getValue());
        if (std::fabs(value - current) <= 1e-6f * (range.end - range.start))
            continue;
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
}

// Prepares the processor again, at the values the host has set (the processor settles its
// smoothing at them): what follows starts clean.
void clearProcessor(Instance& instance)
{
    takePortValues(instance);
    auto* processor = instance.processor;
    processor->prepareToPlay(processor->getSampleRate(), processor->getBlockSize());
}

LV2_Handle instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundle,
                       const LV2_Feature* const* features)
{
    int channels = 2;
    for (const auto& v : kVariants)
        if (std::strcmp(descriptor->URI, v.uri) == 0)
            channels = v.channels;

    auto& request = cdv::creation::current();
    request = {channels, nullptr};
    LV2_Handle inner = wrapper().instantiate(&wrapper(), rate, bundle, features);
    CindervaleAudioProcessor* processor = request.made;
    request = {};
    if (inner == nullptr)
        return nullptr;
    if (processor == nullptr)
    {
        wrapper().cleanup(inner);
        return nullptr;
    }

    auto* instance = new Instance;
    instance->inner = inner;
    instance->processor = processor;
    instance->firstPort = cdv::lv2::firstParameterPort(channels);
    instance->applied.fill(std::nanf(""));
    for (int i = 0; i < kParameters; ++i)
        instance->parameters[size_t(i)] = processor->apvts.getParameter(cdv::ids::all[i]);
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0 && (*f)->data != nullptr)
        {
            const auto* map = static_cast<const LV2_URID_Map*>((*f)->data);
            instance->nominalBlockLength = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
            instance->atomInt = map->map(map->handle, LV2_ATOM__Int);
        }
    return instance;
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    auto* instance = static_cast<Instance*>(handle);
    if (port >= instance->firstPort && port < instance->firstPort + kParameters)
        instance->ports[port - instance->firstPort] = static_cast<const float*>(data);
    else
        wrapper().connect_port(instance->inner, port, data);
}

// A host activates an instance to have it start from a clean state, before playing and again
// to flush it (before an offline render, say); the framework wrapper's activation does
// nothing, so the reverb and echoes of whatever ran before would sound into the new run, and
// two renders of the same session would differ. Preparing the processor again clears it.
void activate(LV2_Handle handle)
{
    auto* instance = static_cast<Instance*>(handle);
    wrapper().activate(instance->inner);
    clearProcessor(*instance);
}

// A host that changes the nominal block length (for an offline render, whose blocks are
// larger, and back) expects the plug-in to flush, as its VST3 counterpart does when the
// processing set-up changes; some hosts have no other way of telling an LV2 plug-in to start
// a render clean.
uint32_t getOptions(LV2_Handle, LV2_Options_Option*)
{
    return LV2_OPTIONS_ERR_UNKNOWN;
}

uint32_t setOptions(LV2_Handle handle, const LV2_Options_Option* options)
{
    auto* instance = static_cast<Instance*>(handle);
    uint32_t result = LV2_OPTIONS_SUCCESS;
    for (const auto* o = options; o != nullptr && o->key != 0; ++o)
    {
        if (o->key != instance->nominalBlockLength || instance->nominalBlockLength == 0)
        {
            result |= LV2_OPTIONS_ERR_BAD_KEY;
            continue;
        }
        if (o->type != instance->atomInt || o->size != sizeof(int32_t) || o->value == nullptr)
        {
            result |= LV2_OPTIONS_ERR_BAD_VALUE;
            continue;
        }
        int32_t length = 0;
        std::memcpy(&length, o->value, sizeof length);
        if (length != instance->nominal)
        {
            instance->nominal = length;
            clearProcessor(*instance);
        }
    }
    return result;
}

void run(LV2_Handle handle, uint32_t samples)
{
    auto* instance = static_cast<Instance*>(handle);
    takePortValues(*instance);
    wrapper().run(instance->inner, samples);
}

void deactivate(LV2_Handle handle)
{
    wrapper().deactivate(static_cast<Instance*>(handle)->inner);
}

void cleanup(LV2_Handle handle)
{
    auto* instance = static_cast<Instance*>(handle);
    wrapper().cleanup(instance->inner);
    delete instance;
}

const LV2_State_Interface* wrapperState()
{
    return static_cast<const LV2_State_Interface*>(wrapper().extension_data(LV2_STATE__interface));
}

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store,
                           LV2_State_Handle state, uint32_t flags,
                           const LV2_Feature* const* features)
{
    return wrapperState()->save(static_cast<Instance*>(handle)->inner, store, state, flags,
                                features);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle state, uint32_t flags,
                              const LV2_Feature* const* features)
{
    return wrapperState()->restore(static_cast<Instance*>(handle)->inner, retrieve, state, flags,
                                   features);
}

const void* extensionData(const char* uri)
{
    static const LV2_State_Interface state{saveState, restoreState};
    static const LV2_Options_Interface options{getOptions, setOptions};
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return wrapperState() != nullptr ? &state : nullptr;
    if (std::strcmp(uri, LV2_OPTIONS__interface) == 0)
        return &options;
    // Interfaces without an instance handle (the metadata writer used at build time) are the
    // wrapper's own; the wrapper offers none other that takes a handle.
    return wrapper().extension_data(uri);
}

const LV2_Descriptor* descriptorFor(uint32_t index)
{
    static const std::array<LV2_Descriptor, 2> descriptors{
        LV2_Descriptor{kVariants[0].uri, instantiate, connectPort, activate, run, deactivate,
                       cleanup, extensionData},
        LV2_Descriptor{kVariants[1].uri, instantiate, connectPort, activate, run, deactivate,
                       cleanup, extensionData}};
    return index < descriptors.size() ? &descriptors[index] : nullptr;
}

//==============================================================================
// The editor: the wrapper's UI, given the wrapper's instance, with the parameter ports kept
// in step with the editor.

const LV2UI_Descriptor& wrapperUi()
{
    return *juceLv2UiDescriptor(0);
}

// Follows the editor's gestures on the parameters: only what the user changes in the editor
// goes back to the host's ports. Values the host itself set (automation, a state it restored
// along with its port values) it already knows.
class EditorGestures : private juce::AudioProcessorParameter::Listener
{
public:
    explicit EditorGestures(Instance& dspIn) : dsp(dspIn)
    {
        for (auto* parameter : dsp.parameters)
            parameter->addListener(this);
    }
    ~EditorGestures() override
    {
        for (auto* parameter : dsp.parameters)
            parameter->removeListener(this);
    }
    EditorGestures(const EditorGestures&) = delete;
    EditorGestures& operator=(const EditorGestures&) = delete;

    // True while a gesture on the parameter runs, and once more after it ended.
    bool touched(int i)
    {
        const size_t k = size_t(i);
        const bool wasTouched = active[k].load() || ended[k].exchange(false);
        return wasTouched;
    }

private:
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int index, bool starting) override
    {
        for (size_t k = 0; k < dsp.parameters.size(); ++k)
            if (dsp.parameters[k]->getParameterIndex() == index)
            {
                active[k] = starting;
                if (!starting)
                    ended[k] = true;
            }
    }

    Instance& dsp;
    std::array<std::atomic<bool>, kParameters> active{};
    std::array<std::atomic<bool>, kParameters> ended{};
};

struct UiInstance
{
    LV2UI_Handle inner = nullptr;
    Instance* dsp = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    std::unique_ptr<EditorGestures> gestures;
    // The value the host last showed for each port.
    std::array<float, kParameters> hostValue{};
};

float realValue(const Instance& dsp, int i)
{
    const auto* parameter = dsp.parameters[size_t(i)];
    return parameter->convertFrom0to1(parameter->getValue());
}

LV2UI_Handle instantiateUi(const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                           LV2UI_Write_Function write, LV2UI_Controller controller,
                           LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    Instance* dsp = nullptr;
    std::vector<LV2_Feature> own;
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
    {
        LV2_Feature copy = **f;
        if (std::strcmp(copy.URI, LV2_INSTANCE_ACCESS_URI) == 0 && copy.data != nullptr)
        {
            dsp = static_cast<Instance*>(copy.data);
            copy.data = dsp->inner;
        }
        own.push_back(copy);
    }
    if (dsp == nullptr)
        return nullptr; // the editor needs the plug-in instance
    std::vector<const LV2_Feature*> pointers;
    for (const auto& f : own)
        pointers.push_back(&f);
    pointers.push_back(nullptr);

    LV2UI_Handle inner = wrapperUi().instantiate(&wrapperUi(), pluginUri, bundle, write, controller,
                                                 widget, pointers.data());
    if (inner == nullptr)
        return nullptr;
    auto* ui = new UiInstance;
    ui->inner = inner;
    ui->dsp = dsp;
    ui->write = write;
    ui->controller = controller;
    ui->gestures = std::make_unique<EditorGestures>(*dsp);
    for (int i = 0; i < kParameters; ++i)
        ui->hostValue[size_t(i)] = realValue(*dsp, i);
    return ui;
}

void cleanupUi(LV2UI_Handle handle)
{
    auto* ui = static_cast<UiInstance*>(handle);
    ui->gestures.reset();
    wrapperUi().cleanup(ui->inner);
    delete ui;
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer)
{
    auto* ui = static_cast<UiInstance*>(handle);
    const uint32_t first = ui->dsp->firstPort;
    if (port >= first && port < first + kParameters)
    {
        if (format == 0 && size == sizeof(float))
            std::memcpy(&ui->hostValue[port - first], buffer, sizeof(float));
        return;
    }
    if (wrapperUi().port_event != nullptr)
        wrapperUi().port_event(ui->inner, port, size, format, buffer);
}

// Runs on the host's UI thread, where writing to the host is allowed.
void sendEditorChanges(UiInstance& ui)
{
    for (int i = 0; i < kParameters; ++i)
    {
        if (!ui.gestures->touched(i))
            continue;
        const float value = realValue(*ui.dsp, i);
        const size_t k = size_t(i);
        if (value == ui.hostValue[k] || !std::isfinite(value) || ui.write == nullptr)
            continue;
        ui.hostValue[k] = value;
        ui.write(ui.controller, ui.dsp->firstPort + uint32_t(i), sizeof(float), 0, &value);
    }
}

template <typename Interface> const Interface* wrapperUiInterface(const char* uri)
{
    return wrapperUi().extension_data != nullptr
               ? static_cast<const Interface*>(wrapperUi().extension_data(uri))
               : nullptr;
}

int idle(LV2UI_Handle handle)
{
    auto* ui = static_cast<UiInstance*>(handle);
    const auto* inner = wrapperUiInterface<LV2UI_Idle_Interface>(LV2_UI__idleInterface);
    const int result = inner != nullptr ? inner->idle(ui->inner) : 0;
    sendEditorChanges(*ui);
    return result;
}

int resizeUi(LV2UI_Feature_Handle handle, int width, int height)
{
    const auto* inner = wrapperUiInterface<LV2UI_Resize>(LV2_UI__resize);
    return inner != nullptr
               ? inner->ui_resize(static_cast<UiInstance*>(handle)->inner, width, height)
               : 1;
}

uint32_t getUiOptions(LV2_Handle handle, LV2_Options_Option* options)
{
    const auto* inner = wrapperUiInterface<LV2_Options_Interface>(LV2_OPTIONS__interface);
    return inner != nullptr ? inner->get(static_cast<UiInstance*>(handle)->inner, options)
                            : uint32_t(LV2_OPTIONS_ERR_UNKNOWN);
}

uint32_t setUiOptions(LV2_Handle handle, const LV2_Options_Option* options)
{
    const auto* inner = wrapperUiInterface<LV2_Options_Interface>(LV2_OPTIONS__interface);
    return inner != nullptr ? inner->set(static_cast<UiInstance*>(handle)->inner, options)
                            : uint32_t(LV2_OPTIONS_ERR_UNKNOWN);
}

const void* uiExtensionData(const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface{idle};
    static const LV2UI_Resize resize{nullptr, resizeUi};
    static const LV2_Options_Interface options{getUiOptions, setUiOptions};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
        return wrapperUiInterface<LV2UI_Resize>(uri) != nullptr ? &resize : nullptr;
    if (std::strcmp(uri, LV2_OPTIONS__interface) == 0)
        return wrapperUiInterface<LV2_Options_Interface>(uri) != nullptr ? &options : nullptr;
    // Anything else the wrapper offers carries no instance handle (a flag such as
    // noUserResize); pass it on as it is.
    return wrapperUiInterface<void>(uri);
}

const LV2UI_Descriptor* uiDescriptorFor(uint32_t index)
{
    if (index != 0 || juceLv2UiDescriptor(0) == nullptr)
        return nullptr;
    static const LV2UI_Descriptor descriptor{wrapperUi().URI, instantiateUi, cleanupUi, portEvent,
                                             uiExtensionData};
    return &descriptor;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return descriptorFor(index);
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return uiDescriptorFor(index);
}
