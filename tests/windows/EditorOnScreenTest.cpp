// The VST3's window as a Windows host shows it, read back from the screen: it draws completely,
// its footer names the platform, its meters follow the audio and stay still in silence, and it
// survives being closed and reopened while audio runs. The tests need a display
// (tests/windows/editor_test.sh gives them a private one) and save what the screen showed in
// CINDERVALE_ARTEFACTS.
#include "../host/HostAudioThread.h"
#include "../host/PluginHost.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

using namespace cdvhost;

namespace
{

// The editor's size when a host first shows it, and where its layout then puts the meters and
// the footer line (src/editor: the interface's own size, the fader blocks, the meter rows).
constexpr int kEditorWidth = 1060;
constexpr int kEditorHeight = 640;
struct MeterArea
{
    const char* name;
    juce::Rectangle<int> area;
};
const std::array<MeterArea, 5> kMeters{{
    {"clean-up attenuation", {168, 181, 14, 322}},
    {"harmonics", {378, 181, 14, 362}},
    {"gain reduction", {556, 450, 168, 11}},
    {"input", {556, 490, 168, 11}},
    {"output", {556, 530, 168, 11}},
}};
const juce::Rectangle<int> kFooter{0, 610, kEditorWidth, 30};

// What the screen shows in an area, read back as a user would see it.
juce::Image captureScreen(juce::Rectangle<int> area)
{
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight(); // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr)
    {
        const auto previous = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, area.getWidth(), area.getHeight(), screen, area.getX(), area.getY(),
               SRCCOPY | CAPTUREBLT);
        GdiFlush();
        // A 32-bit DIB row is blue, green, red, unused: the framework's ARGB layout here.
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < area.getHeight(); ++y)
        {
            const auto* from = static_cast<const uint32_t*>(bits) + y * area.getWidth();
            auto* to = reinterpret_cast<uint32_t*>(data.getLinePointer(y));
            for (int x = 0; x < area.getWidth(); ++x)
                to[x] = from[x] | 0xff000000u;
        }
        SelectObject(memory, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

void save(const juce::Image& image, const juce::String& name)
{
    const char* folder = std::getenv("CINDERVALE_ARTEFACTS");
    if (folder == nullptr || *folder == '\0')
        return;
    const auto file = juce::File(folder).getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream));
    std::printf("saved %s\n", file.getFullPathName().toRawUTF8());
}

int distinctColours(const juce::Image& image, juce::Rectangle<int> area)
{
    std::set<juce::uint32> colours;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            colours.insert(image.getPixelAt(x, y).getARGB());
    return static_cast<int>(colours.size());
}

int differingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                ++count;
    return count;
}

// The blocks of the window (a 20 by 10 grid) in which the editor has not drawn: mostly the
// pure black or white of a window nothing has painted. The editor's surfaces are dark greys
// and blues, never pure black, with some white lettering.
std::vector<juce::Rectangle<int>> undrawnBlocks(const juce::Image& image)
{
    std::vector<juce::Rectangle<int>> blocks;
    const int columns = 20, rows = 10;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            const juce::Rectangle<int> block(column * image.getWidth() / columns,
                                             row * image.getHeight() / rows,
                                             image.getWidth() / columns, image.getHeight() / rows);
            int blank = 0;
            for (int y = block.getY(); y < block.getBottom(); ++y)
                for (int x = block.getX(); x < block.getRight(); ++x)
                {
                    const auto rgb = image.getPixelAt(x, y).getARGB() & 0xffffffu;
                    blank += rgb == 0 || rgb == 0xffffffu;
                }
            if (blank * 2 > block.getWidth() * block.getHeight())
                blocks.push_back(block);
        }
    return blocks;
}

// The pixels of an area that stand out from its background (the colour of its first pixel):
// the lettering of a line of text.
std::vector<bool> ink(const juce::Image& image, juce::Rectangle<int> area)
{
    const auto background = image.getPixelAt(area.getX(), area.getY());
    std::vector<bool> mask;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            mask.push_back(std::abs(c.getRed() - background.getRed()) +
                               std::abs(c.getGreen() - background.getGreen()) +
                               std::abs(c.getBlue() - background.getBlue()) >
                           90);
        }
    return mask;
}

// How well two lettering masks coincide: shared pixels over the pixels of either.
double overlap(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

// The footer line as the editor letters it, for a build on the named platform, drawn here on
// the footer's background with the same default font.
juce::Image footerFor(const juce::String& platform, juce::Colour background)
{
    juce::Image image(juce::Image::ARGB, kFooter.getWidth(), kFooter.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(background);
    juce::Font font(10.0f, juce::Font::bold);
    font.setExtraKerningFactor(0.2f);
    g.setFont(font);
    g.setColour(juce::Colour(0xff7f8794).withAlpha(static_cast<juce::uint8>(0xcc)));
    const juce::String dot = juce::String::fromUTF8("  \xc2\xb7  ");
    g.drawText("ZERO LATENCY" + dot + "MONO / STEREO" + dot + platform + " NATIVE" + dot + "v1.0",
               image.getBounds().toFloat(), juce::Justification::centred, true);
    return image;
}

// The top-level windows this process owns, shown or hidden.
int windowsOfThisProcess()
{
    int count = 0;
    EnumWindows(
        [](HWND window, LPARAM counter) -> BOOL
        {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId())
                ++*reinterpret_cast<int*>(counter);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// Runs every message posted so far (the host's and the plug-in's: both post to windows of this
// thread, whose queue hands them out in order).
void deliverPostedMessages()
{
    bool delivered = false;
    juce::MessageManager::callAsync([&delivered] { delivered = true; });
    while (!delivered)
        pumpMessages(1);
}

// The editor in a window on the desktop, as a host shows it, at a known place on the screen.
class OnScreenEditor
{
public:
    explicit OnScreenEditor(juce::AudioPluginInstance& plugin)
        : editor(plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        // The pointer off the window, so that no hover or tooltip changes what the tests read.
        SetCursorPos(0, 0);
        editor->setTopLeftPosition(40, 40);
        editor->addToDesktop(juce::ComponentPeer::windowIsResizable);
        editor->setVisible(true);
        editor->toFront(false);
        const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
        while ((editor->getWidth() <= 100 || editor->getHeight() <= 100) &&
               juce::Time::getMillisecondCounter() < giveUp)
            pumpMessages(10);
    }

    ~OnScreenEditor()
    {
        if (editor == nullptr)
            return;
        editor->removeFromDesktop();
        deliverPostedMessages();
        editor.reset();
        deliverPostedMessages();
    }

    juce::AudioProcessorEditor* get() const { return editor.get(); }

    // The window's inside, in screen pixels.
    juce::Rectangle<int> screenArea() const
    {
        const auto window = static_cast<HWND>(editor->getWindowHandle());
        RECT inside{};
        GetClientRect(window, &inside);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        return {origin.x, origin.y, inside.right - inside.left, inside.bottom - inside.top};
    }

    juce::Image capture() const { return captureScreen(screenArea()); }

    // Keeps the message thread turning until the window shows the editor drawn everywhere,
    // however long a loaded machine takes; the last capture.
    juce::Image waitUntilDrawn() const
    {
        const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
        for (;;)
        {
            pumpMessages(250);
            auto image = capture();
            if (undrawnBlocks(image).empty() || juce::Time::getMillisecondCounter() > giveUp)
                return image;
        }
    }

    // Keeps the message thread turning until two looks a second apart find the window
    // unchanged; the last look, or nothing if it still changes after 30 s.
    std::optional<juce::Image> waitUntilStill() const
    {
        const auto giveUp = juce::Time::getMillisecondCounter() + 30000;
        auto before = capture();
        while (juce::Time::getMillisecondCounter() < giveUp)
        {
            pumpMessages(1000);
            auto after = capture();
            if (differingPixels(before, after, after.getBounds()) == 0)
                return after;
            before = after;
        }
        return std::nullopt;
    }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

class EditorOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
            << "the editor tests need a display (tests/windows/editor_test.sh)";
    }
};

TEST_F(EditorOnScreen, DrawsCompletelyNamesItsPlatformAndItsMetersFollowTheAudio)
{
    auto random = testRandom();
    auto plugin = loadPlugin(PluginKind::vst3);
    HostAudioThread audio(*plugin, random(), false);
    audio.setSilent(true);

    OnScreenEditor window(*plugin);
    ASSERT_NE(window.get(), nullptr);
    ASSERT_EQ(window.screenArea().getWidth(), kEditorWidth);
    ASSERT_EQ(window.screenArea().getHeight(), kEditorHeight);

    // Drawn everywhere, with the editor's many shades (gradients, lettering, controls).
    const auto drawn = window.waitUntilDrawn();
    EXPECT_TRUE(undrawnBlocks(drawn).empty()) << undrawnBlocks(drawn).size() << " blocks of "
                                              << "the window undrawn after a minute";
    const int colours = distinctColours(drawn, drawn.getBounds());
    std::printf("editor drawn: %d colours in %dx%d\n", colours, drawn.getWidth(),
                drawn.getHeight());
    EXPECT_GE(colours, 1000);

    // The footer's lettering is the line for this platform, not another's.
    const auto shown = ink(drawn, kFooter);
    const auto background = drawn.getPixelAt(kFooter.getX(), kFooter.getY());
    std::map<juce::String, double> match;
    for (const char* platform :
         {"WINDOWS X86-64", "LINUX X86-64", "MACOS X86-64", "FREEBSD X86-64", "APPLE SILICON"})
        match[platform] = overlap(
            shown, ink(footerFor(platform, background), {kFooter.getWidth(), kFooter.getHeight()}));
    for (const auto& [platform, fraction] : match)
        std::printf("footer against \"%s NATIVE\": %.3f of the lettering coincides\n",
                    platform.toRawUTF8(), fraction);
    EXPECT_GE(match["WINDOWS X86-64"], 0.8);
    for (const auto& [platform, fraction] : match)
        if (platform != "WINDOWS X86-64")
            EXPECT_LT(fraction, match["WINDOWS X86-64"] - 0.2) << platform;

    // Silence: once what the first blocks stirred has settled, the meters stand still.
    const auto rest = window.waitUntilStill();
    ASSERT_TRUE(rest.has_value()) << "the window still changes after 30 s of silence";

    // Signal: the meters rise, and nothing else in the window changes.
    audio.setSilent(false);
    pumpMessages(1500);
    const auto playing = window.capture();
    save(playing, "windows-vst3-editor.png");
    int changedInMeters = 0;
    for (const auto& meter : kMeters)
    {
        const int changed = differingPixels(*rest, playing, meter.area);
        std::printf("%s meter: %d of %d pixels changed with signal\n", meter.name, changed,
                    meter.area.getWidth() * meter.area.getHeight());
        changedInMeters += changed;
    }
    for (const char* name : {"input", "output"})
    {
        const auto& meter =
            *std::find_if(kMeters.begin(), kMeters.end(),
                          [name](const auto& m) { return std::string(m.name) == name; });
        EXPECT_GT(differingPixels(*rest, playing, meter.area),
                  meter.area.getWidth() * meter.area.getHeight() / 4)
            << "the " << name << " meter did not rise with the signal";
    }
    const int changedAnywhere = differingPixels(*rest, playing, rest->getBounds());
    EXPECT_EQ(changedAnywhere, changedInMeters) << "pixels outside the meters changed";

    // Silence again: once the tails and the held peaks have gone, the meters stand still where
    // they rested before.
    audio.setSilent(true);
    const auto restAgain = window.waitUntilStill();
    ASSERT_TRUE(restAgain.has_value()) << "the meters still move after 30 s of silence";
    for (const auto& meter : kMeters)
        EXPECT_EQ(differingPixels(*rest, *restAgain, meter.area), 0)
            << "the " << meter.name << " meter did not come back to rest";

    audio.stop();
    EXPECT_FALSE(audio.sawBadOutput());
}

TEST_F(EditorOnScreen, ClosedAndReopenedTenTimesWhileAudioRuns)
{
    auto random = testRandom();
    auto plugin = loadPlugin(PluginKind::vst3);
    ASSERT_TRUE(plugin->hasEditor());
    HostAudioThread audio(*plugin, random(), true);

    const int windowsBefore = windowsOfThisProcess();
    for (int round = 0; round < 10; ++round)
    {
        const int blocksBefore = audio.blocks();
        {
            OnScreenEditor window(*plugin);
            ASSERT_NE(window.get(), nullptr);
            const auto image = window.waitUntilDrawn();
            EXPECT_TRUE(undrawnBlocks(image).empty()) << "round " << round;
            EXPECT_GE(distinctColours(image, image.getBounds()), 1000) << "round " << round;
            if (round == 9)
                save(image, "windows-vst3-editor-reopened.png");
            // The user moves a control while the host automates the others.
            parameters(*plugin)[ns1Index]->setValueNotifyingHost(
                std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
            pumpMessages(100);
        }
        EXPECT_GT(audio.blocks(), blocksBefore) << "round " << round;
        // Each window the editor brought is gone with it.
        EXPECT_EQ(windowsOfThisProcess(), windowsBefore) << "after round " << round;
    }
    std::printf("top-level windows of the host: %d before the first opening and after each "
                "close\n",
                windowsOfThisProcess());
    audio.stop();
    EXPECT_FALSE(audio.sawBadOutput());

    // The plug-in still processes as it did: given a fresh instance's state and started again
    // as a host restarts it (which clears what the automation left in its filters, followers
    // and lines), it turns noise into exactly what the fresh instance makes of it. (The state,
    // not the parameters one by one: with the host's automation racing its own message thread,
    // the framework's host may leave a value behind in the plug-in that it no longer reports.)
    auto fresh = loadPlugin(PluginKind::vst3);
    juce::MemoryBlock freshState;
    fresh->getStateInformation(freshState);
    plugin->setStateInformation(freshState.getData(), static_cast<int>(freshState.getSize()));
    settle(*plugin);
    plugin->releaseResources();
    plugin->prepareToPlay(48000.0, 512);
    const auto input = noise(2, 2 * 48000, 0.4f, random);
    const auto output = process(*plugin, input, {512});
    const auto expected = process(*fresh, input, {512});
    std::printf("after the reopenings: output %.4f RMS, a fresh instance's %.4f\n", rms(output),
                rms(expected));
    EXPECT_GT(rms(expected), 0.01f);
    EXPECT_EQ(firstDifference(output, expected), -1);
}

} // namespace
