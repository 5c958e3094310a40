// The editor as an LV2 UI in a host's window: what it tells the host when the user drags a
// control or clicks a switch (touch start, values, touch end, on the parameter's port), and
// how it follows a value the host shows on a port, with nothing running the plug-in.
// Needs a display (ctest gives it a private one); the pointer is moved with XTest, as a user's
// hand would move it.
#include "formats/Lv2Ui.h"
#include "formats/Lv2Instance.h"
#include "formats/Lv2Layout.h"
#include "formats/Lv2Plugin.h"

#include "../editor/EditorTestAccess.h"

#include <gtest/gtest.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A bare virtual display has no window manager, so some window properties name atoms it does
// not know; Xlib's default handler would end the process over such harmless errors (a host's
// toolkit installs a handler of its own).
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

struct HostCall
{
    std::string kind; // "touch+", "touch-" or "write"
    uint32_t port;
    float value;
};

struct Host
{
    std::vector<HostCall> calls;
    std::map<std::string, LV2_URID> uris;

    static LV2_URID map(LV2_URID_Map_Handle h, const char* uri)
    {
        auto& uris = static_cast<Host*>(h)->uris;
        return uris.emplace(uri, LV2_URID(uris.size() + 1)).first->second;
    }
    static void touch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
    {
        static_cast<Host*>(h)->calls.push_back({grabbed ? "touch+" : "touch-", port, 0.0f});
    }
    static void write(LV2UI_Controller h, uint32_t port, uint32_t size, uint32_t protocol,
                      const void* buffer)
    {
        if (protocol == 0 && size == sizeof(float))
            static_cast<Host*>(h)->calls.push_back(
                {"write", port, *static_cast<const float*>(buffer)});
    }
};

class Lv2UiTest : public ::testing::Test
{
protected:
    // One connection for the whole run: a virtual display whose last client leaves resets
    // itself, and refuses connections while it does.
    static void SetUpTestSuite() { display = XOpenDisplay(nullptr); }
    static void TearDownTestSuite()
    {
        if (display != nullptr)
            XCloseDisplay(display);
        display = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(display, nullptr) << "no display";
        XSetErrorHandler(ignoreXError);
        const LV2_Feature mapFeature{LV2_URID__map, &map};
        const LV2_Feature* dspFeatures[] = {&mapFeature, nullptr};
        dspDescriptor = cdv::lv2::pluginDescriptor(0);
        dsp = dspDescriptor->instantiate(dspDescriptor, 48000.0, "", dspFeatures);
        ASSERT_NE(dsp, nullptr);
        dspDescriptor->activate(dsp);

        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1060, 640, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);

        const LV2_Feature access{LV2_INSTANCE_ACCESS_URI, dsp};
        const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parent)};
        const LV2_Feature touchFeature{LV2_UI__touch, &touch};
        const LV2_Feature* uiFeatures[] = {&mapFeature, &access, &parentFeature, &touchFeature,
                                           nullptr};
        uiDescriptor = cdv::lv2::uiDescriptor(0);
        LV2UI_Widget widget = nullptr;
        ui = uiDescriptor->instantiate(uiDescriptor, cdv::lv2::kStereoUri, "", Host::write, &host,
                                       &widget, uiFeatures);
        ASSERT_NE(ui, nullptr);
        XSetErrorHandler(
            ignoreXError); // the framework installed its own when it opened the display
        idle = static_cast<const LV2UI_Idle_Interface*>(
            uiDescriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle, nullptr);
        pump(30);
        editor = findEditor();
        ASSERT_NE(editor, nullptr);
        host.calls.clear();
    }

    void TearDown() override
    {
        if (ui != nullptr)
        {
            pump(2);
            uiDescriptor->cleanup(ui);
        }
        if (dsp != nullptr)
            dspDescriptor->cleanup(dsp);
        if (display != nullptr && parent != 0)
            XDestroyWindow(display, parent);
    }

    // The host's UI thread at work: idle calls, as hosts make them many times a second.
    void pump(int cycles)
    {
        for (int i = 0; i < cycles; ++i)
        {
            XSync(display, False);
            idle->idle(ui);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    static CindervaleAudioProcessorEditor* findEditor()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            for (auto* child : desktop.getComponent(i)->getChildren())
                if (auto* e = dynamic_cast<CindervaleAudioProcessorEditor*>(child))
                    return e;
        return nullptr;
    }

    void pointerTo(juce::Point<int> p)
    {
        XTestFakeMotionEvent(display, -1, p.x, p.y, CurrentTime);
        pump(3);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        pump(3);
    }

    uint32_t portOf(cdv::Parameter p) const { return cdv::lv2::PortMap{2}.parameter(int(p)); }
    cdv::lv2::Instance& instance() { return *static_cast<cdv::lv2::Instance*>(dsp); }

    Host host;
    LV2_URID_Map map{&host, Host::map};
    LV2UI_Touch touch{&host, Host::touch};
    static inline Display* display = nullptr;
    Window parent = 0;
    const LV2_Descriptor* dspDescriptor = nullptr;
    LV2_Handle dsp = nullptr;
    const LV2UI_Descriptor* uiDescriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    CindervaleAudioProcessorEditor* editor = nullptr;
};

// Checks a gesture's calls: touch start, then the values, then touch end, all on one port,
// the last value written being where the control was let go.
void expectGesture(const std::vector<HostCall>& calls, uint32_t port, float finalValue)
{
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().kind, "touch+");
    EXPECT_EQ(calls.back().kind, "touch-");
    for (size_t i = 1; i + 1 < calls.size(); ++i)
        EXPECT_EQ(calls[i].kind, "write") << "call " << i;
    for (const auto& c : calls)
        EXPECT_EQ(c.port, port) << c.kind;
    EXPECT_FLOAT_EQ(calls[calls.size() - 2].value, finalValue);
}
} // namespace

TEST_F(Lv2UiTest, ADragIsOneTouchWithItsValues)
{
    auto& slider = EditorTestAccess::slider(*editor, "delay_mix");
    const float before = instance().realValue(int(cdv::Parameter::delayMix));
    const auto centre = slider.getScreenBounds().getCentre();
    pointerTo(centre);
    button(true);
    for (int step = 1; step <= 6; ++step)
        pointerTo(slider.isHorizontal() ? centre.translated(-12 * step, 0)
                                        : centre.translated(0, -12 * step));
    button(false);

    const float after = instance().realValue(int(cdv::Parameter::delayMix));
    EXPECT_NE(after, before) << "the drag did not move the control";
    expectGesture(host.calls, portOf(cdv::Parameter::delayMix), after);
    EXPECT_GE(host.calls.size(), 4u)
        << "values are written while the drag goes on, not only at the end";
}

TEST_F(Lv2UiTest, AClickIsOneTouchWithTheNewValue)
{
    auto& toggle = EditorTestAccess::toggle(*editor, "reverb_on");
    ASSERT_TRUE(toggle.getToggleState());
    pointerTo(toggle.getScreenBounds().getCentre());
    button(true);
    button(false);

    EXPECT_FALSE(toggle.getToggleState());
    ASSERT_EQ(host.calls.size(), 3u);
    expectGesture(host.calls, portOf(cdv::Parameter::reverbOn), 0.0f);
}

// The host shows a port's value (its own control, automation, a preset it loaded); the plug-in
// is not running. The editor's control follows at once, and nothing is echoed back.
TEST_F(Lv2UiTest, TheEditorFollowsPortValuesTheHostShows)
{
    const struct
    {
        cdv::Parameter parameter;
        float value;
    } cases[] = {{cdv::Parameter::ns1, 42.5f},
                 {cdv::Parameter::preset, 7.0f},
                 {cdv::Parameter::reverbOn, 0.0f}};
    for (const auto& c : cases)
    {
        uiDescriptor->port_event(ui, portOf(c.parameter), sizeof(float), 0, &c.value);
        pump(2);
        EXPECT_FLOAT_EQ(instance().realValue(int(c.parameter)), c.value)
            << cdv::parameterInfo(c.parameter).id;
    }
    EXPECT_DOUBLE_EQ(EditorTestAccess::slider(*editor, "ns1").getValue(), 42.5);
    EXPECT_EQ(EditorTestAccess::presetBox(*editor).getSelectedItemIndex(), 7);
    EXPECT_FALSE(EditorTestAccess::toggle(*editor, "reverb_on").getToggleState());
    EXPECT_TRUE(host.calls.empty());
}

// The host writes a port and runs the plug-in: the audio thread moves the parameter without
// telling its listeners there, and the editor's control follows at the next idle call; the
// saved state holds the new values; nothing is echoed back to the host.
TEST_F(Lv2UiTest, TheEditorFollowsPortValuesTheAudioThreadTakes)
{
    const struct
    {
        cdv::Parameter parameter;
        float value;
    } cases[] = {{cdv::Parameter::quality, 12.5f},
                 {cdv::Parameter::preset, 4.0f},
                 {cdv::Parameter::reverbOn, 0.0f}};
    std::array<float, std::size(cases)> ports{};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        ports[i] = instance().realValue(int(cases[i].parameter));
        dspDescriptor->connect_port(dsp, portOf(cases[i].parameter), &ports[i]);
    }
    dspDescriptor->run(dsp, 64);
    for (size_t i = 0; i < std::size(cases); ++i)
        ports[i] = cases[i].value;
    dspDescriptor->run(dsp, 64);
    auto& processor = instance().processor();
    for (const auto& c : cases)
    {
        const auto* id = cdv::parameterInfo(c.parameter).id;
        EXPECT_FLOAT_EQ(instance().realValue(int(c.parameter)), c.value) << id;
        EXPECT_FLOAT_EQ(processor.apvts.getRawParameterValue(id)->load(), c.value) << id;
    }
    pump(2);
    EXPECT_DOUBLE_EQ(EditorTestAccess::slider(*editor, "quality").getValue(), 12.5);
    EXPECT_EQ(EditorTestAccess::presetBox(*editor).getSelectedItemIndex(), 4);
    EXPECT_FALSE(EditorTestAccess::toggle(*editor, "reverb_on").getToggleState());
    EXPECT_TRUE(host.calls.empty());

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    CindervaleAudioProcessor restored;
    restored.setStateInformation(state.getData(), int(state.getSize()));
    for (const auto& c : cases)
    {
        const auto* id = cdv::parameterInfo(c.parameter).id;
        EXPECT_FLOAT_EQ(restored.apvts.getRawParameterValue(id)->load(), c.value) << id;
    }
    for (const auto& c : cases)
        dspDescriptor->connect_port(dsp, portOf(c.parameter), nullptr);
}

// The host sizes its window without a word to the editor, as a host's toolkit does when it lays
// out its dialog (Audacity gives the window the editor's minimum size): the editor takes the
// window's size, so it is never cropped by the window nor short of it. A window smaller than
// the editor's minimum is one the host has not sized for the editor yet: the editor keeps its
// size.
TEST_F(Lv2UiTest, TheEditorTakesTheSizeTheHostGivesItsWindow)
{
    // The host's frame resizes the window: no corner grip, and any shape within the limits.
    for (auto* child : editor->getChildren())
        EXPECT_EQ(dynamic_cast<juce::ResizableCornerComponent*>(child), nullptr);
    EXPECT_DOUBLE_EQ(editor->getConstrainer()->getFixedAspectRatio(), 0.0);

    const struct
    {
        int width;
        int height;
        bool taken;
    } cases[] = {{795, 480, true}, {1400, 900, true}, {1060, 640, true}, {300, 200, false}};
    for (const auto& c : cases)
    {
        const auto before = editor->getTopLevelComponent()->getBounds();
        XResizeWindow(display, parent, unsigned(c.width), unsigned(c.height));
        pump(10);
        const auto expected = c.taken ? juce::Rectangle<int>(c.width, c.height) : before;
        EXPECT_EQ(editor->getTopLevelComponent()->getBounds(), expected)
            << "host window " << c.width << "x" << c.height;
        EXPECT_EQ(editor->getBounds().getWidth(), expected.getWidth());
        EXPECT_EQ(editor->getBounds().getHeight(), expected.getHeight());
    }
}
