#include "Lv2Ui.h"

#include "Lv2EventLoop.h"
#include "Lv2Features.h"
#include "Lv2HostWindow.h"
#include "Lv2Instance.h"
#include "Lv2Layout.h"
#include "Lv2SizeHints.h"

#include "processor/CindervaleAudioProcessor.h"

#include <lv2/instance-access/instance-access.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace cdv::lv2
{
namespace
{
// Tells the host of the user's edits in the editor: touch start, the values, touch end, for
// the parameter's control port. Only gestures go back: values the host set itself
// (automation, a restored state, a port it wrote) it already knows.
class HostControls final : private juce::AudioProcessorParameter::Listener
{
public:
    HostControls(Instance& dspIn, LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn,
                 const LV2UI_Touch* touchIn)
        : dsp(dspIn), write(writeIn), controller(controllerIn), touch(touchIn)
    {
        for (int i = 0; i < kNumParameters; ++i)
        {
            sent[size_t(i)] = dsp.realValue(i);
            dsp.parameter(i).addListener(this);
        }
    }

    ~HostControls() override
    {
        for (int i = 0; i < kNumParameters; ++i)
            dsp.parameter(i).removeListener(this);
    }

    HostControls(const HostControls&) = delete;
    HostControls& operator=(const HostControls&) = delete;

    // A value the host shows on a parameter's port: the editor follows it.
    void hostValue(int i, float value)
    {
        const size_t k = size_t(i);
        sent[k] = value;
        if (gesture[k] || !std::isfinite(value))
            return; // the user's hand wins while it is on the control
        dsp.takeHostValue(i, value);
    }

private:
    int indexOf(int parameterIndex) const
    {
        for (int i = 0; i < kNumParameters; ++i)
            if (dsp.parameter(i).getParameterIndex() == parameterIndex)
                return i;
        return -1;
    }

    static bool onUiThread()
    {
        // The host's UI thread runs the framework's message loop while the editor is open.
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    void send(int i)
    {
        const size_t k = size_t(i);
        const float value = dsp.realValue(i);
        if (value == sent[k] || !std::isfinite(value) || write == nullptr)
            return;
        sent[k] = value;
        write(controller, dsp.ports().parameter(i), sizeof(float), 0, &value);
    }

    void setTouched(int i, bool grabbed)
    {
        if (touch != nullptr && touch->touch != nullptr)
            touch->touch(touch->handle, dsp.ports().parameter(i), grabbed);
    }

    void parameterValueChanged(int parameterIndex, float) override
    {
        const int i = indexOf(parameterIndex);
        if (i >= 0 && gesture[size_t(i)] && onUiThread())
            send(i);
    }

    void parameterGestureChanged(int parameterIndex, bool starting) override
    {
        const int i = indexOf(parameterIndex);
        if (i < 0 || !onUiThread())
            return;
        gesture[size_t(i)] = starting;
        if (starting)
        {
            setTouched(i, true);
            return;
        }
        send(i);
        setTouched(i, false);
    }

    Instance& dsp;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Touch* touch;
    // The value the host last showed or was sent, per parameter; touched on the UI thread only.
    std::array<float, kNumParameters> sent{};
    std::array<bool, kNumParameters> gesture{};
};

// The top-level component the host embeds: it holds the editor and gives it whatever size the
// host gives the window.
class EmbeddedEditor final : public juce::Component, private juce::ComponentListener
{
public:
    EmbeddedEditor(CindervaleAudioProcessor& processorIn, void* parent,
                   const LV2UI_Resize* resizeIn)
        : processor(processorIn), hostWindow(parent), resize(resizeIn),
          editor(processor.createEditorIfNeeded())
    {
        setOpaque(true);
        if (editor == nullptr)
            return;
        // LV2 hosts size the embedded window themselves, in any shape, without asking the
        // editor; the host's frame resizes it. A corner grip cannot work: suil holds the window
        // to the host's allocation, so the editor's own resize requests are undone (or, on a
        // window without size limits, become the host window's minimum size).
        editor->setResizable(true, false);
        editor->getConstrainer()->setFixedAspectRatio(0.0);
        setSize(editor->getWidth(), editor->getHeight());
        addAndMakeVisible(*editor);
        setVisible(false);
        addToDesktop(0, parent);
        editor->addComponentListener(this);
        setVisible(true);
        askHostForEditorSize();
        publishSizeLimits();
    }

    ~EmbeddedEditor() override
    {
        if (editor == nullptr)
            return;
        editor->removeComponentListener(this);
        processor.editorBeingDeleted(editor.get());
    }

    bool hasEditor() const { return editor != nullptr; }

    // The host gives the window a new size.
    int hostResized(int width, int height)
    {
        const juce::ScopedValueSetter<bool> scope(hostSizing, true);
        setSize(width, height);
        return 0;
    }

    // The host's window is the room the host gives the editor. Some hosts size it without a word
    // to the editor (Audacity, through suil, gives it the editor's minimum size while the editor
    // stays at its own, cropped), so the editor takes the window's size whenever it differs. A
    // window smaller than the editor's minimum is one the host has not sized for it yet.
    void followHostWindow()
    {
        const auto room = hostWindowSize(hostWindow);
        if (!room || editor == nullptr)
            return;
        const auto* peer = getPeer();
        const double scale = peer != nullptr ? peer->getPlatformScaleFactor() : 1.0;
        const int width = juce::roundToInt(room->width / scale);
        const int height = juce::roundToInt(room->height / scale);
        if (const auto* limits = editor->getConstrainer())
            if (width < limits->getMinimumWidth() || height < limits->getMinimumHeight())
                return;
        if (width != getWidth() || height != getHeight())
            hostResized(width, height);
    }

    void resized() override
    {
        if (editor == nullptr)
            return;
        const juce::ScopedValueSetter<bool> scope(hostSizing, true);
        editor->setBounds(getLocalBounds());
        publishSizeLimits();
    }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void paintOverChildren(juce::Graphics&) override { publishSizeLimits(); }

private:
    void componentMovedOrResized(juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && !hostSizing)
            askHostForEditorSize();
    }

    // The host sizes its window within the limits it finds on the embedded one.
    void publishSizeLimits()
    {
        if (editor == nullptr || getPeer() == nullptr)
            return;
        const auto* limits = editor->getConstrainer();
        sizeHints.publish(*this, {limits->getMinimumWidth(), limits->getMinimumHeight()},
                          {limits->getMaximumWidth(), limits->getMaximumHeight()});
    }

    void askHostForEditorSize()
    {
        if (resize != nullptr && resize->ui_resize != nullptr)
            resize->ui_resize(resize->handle, editor->getWidth(), editor->getHeight());
        setSize(editor->getWidth(), editor->getHeight());
    }

    CindervaleAudioProcessor& processor;
    void* hostWindow;
    const LV2UI_Resize* resize;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    SizeHints sizeHints;
    bool hostSizing = false;
};

struct UiInstance
{
    HostDrivenMessageLoop loop; // first in, last out: the editor lives on this loop
    Instance* dsp = nullptr;
    std::unique_ptr<EmbeddedEditor> window;
    std::unique_ptr<HostControls> controls;
};

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* dsp = static_cast<Instance*>(featureData(features, LV2_INSTANCE_ACCESS_URI));
    void* parent = featureData(features, LV2_UI__parent);
    if (dsp == nullptr || parent == nullptr || widget == nullptr)
        return nullptr; // the editor works on the plug-in instance, inside the host's window
    const auto* resize = static_cast<const LV2UI_Resize*>(featureData(features, LV2_UI__resize));
    const auto* touch = static_cast<const LV2UI_Touch*>(featureData(features, LV2_UI__touch));

    auto ui = std::make_unique<UiInstance>();
    ui->dsp = dsp;
    ui->window = std::make_unique<EmbeddedEditor>(dsp->processor(), parent, resize);
    if (!ui->window->hasEditor())
        return nullptr;
    ui->controls = std::make_unique<HostControls>(*dsp, write, controller, touch);
    *widget = reinterpret_cast<LV2UI_Widget>(ui->window->getWindowHandle());
    return ui.release();
}

void cleanup(LV2UI_Handle handle)
{
    auto* ui = static_cast<UiInstance*>(handle);
    ui->controls.reset();
    ui->window.reset();
    delete ui;
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer)
{
    auto* ui = static_cast<UiInstance*>(handle);
    const auto& ports = ui->dsp->ports();
    if (format != 0 || size != sizeof(float) || buffer == nullptr ||
        port < ports.firstParameter() || port >= ports.parameter(kNumParameters))
        return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    ui->controls->hostValue(int(port - ports.firstParameter()), value);
}

int idle(LV2UI_Handle handle)
{
    auto* ui = static_cast<UiInstance*>(handle);
    // The editor's controls follow what the host's ports set on the audio thread.
    ui->dsp->announcePortValues();
    ui->loop.dispatchPending();
    ui->window->followHostWindow();
    return 0;
}

int hostResize(LV2UI_Feature_Handle handle, int width, int height)
{
    return static_cast<UiInstance*>(handle)->window->hostResized(width, height);
}

const void* extensionData(const char* uri)
{
    static const LV2UI_Idle_Interface idleInterface{idle};
    static const LV2UI_Resize resize{nullptr, hostResize};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
        return &resize;
    return nullptr;
}
} // namespace

const LV2UI_Descriptor* uiDescriptor(uint32_t index)
{
    static const LV2UI_Descriptor descriptor{kUiUri, instantiate, cleanup, portEvent,
                                             extensionData};
    return index == 0 ? &descriptor : nullptr;
}
} // namespace cdv::lv2
