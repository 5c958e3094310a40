// The plug-in's window, opened by the host while audio runs. These tests need a display
// (ctest gives them a private display).
#include "HostAudioThread.h"
#include "PluginHost.h"
#include "QuietX11.h"

#include <atomic>
#include <thread>

using namespace cdvhost;

namespace
{

// Brings in everything the framework's window system has already been asked for, and the
// messages that posts. The framework's X11 embedding (which hosts both formats' views) answers a
// resize of the embedded window with a message that refers to the embedding component; one
// still queued when the editor is deleted runs on freed memory. X delivers the events of one
// connection in order, so an event sent after every earlier request comes back after
// every event those requests caused; once it has been handled, a message posted after it runs
// after every message those events posted.
class PendingWork : private juce::Component
{
public:
    static void deliver()
    {
        PendingWork marker;
        marker.addToDesktop(0); // an unmapped window of the framework's own connection
        auto& windowSystem = *juce::XWindowSystem::getInstance();
        // A map notice, which the framework hands to the component as broughtToFront().
        XEvent event{};
        event.xmap.type = MapNotify;
        event.xmap.event = reinterpret_cast<::Window>(marker.getWindowHandle());
        event.xmap.window = event.xmap.event;
        // The framework reads its connection only when the socket has data, and some of its
        // calls read events into Xlib's queue on the way; so the notice is sent again until one
        // has come back, which wakes the framework to handle everything queued before it.
        while (!marker.cameBack)
        {
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                XSendEvent(windowSystem.getDisplay(), event.xmap.window, False, NoEventMask,
                           &event);
                XFlush(windowSystem.getDisplay());
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }

        bool delivered = false;
        juce::MessageManager::callAsync([&delivered] { delivered = true; });
        while (!delivered)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }

private:
    void broughtToFront() override { cameBack = true; }

    bool cameBack = false;
};

// The editor in a window on the desktop, as a host shows it: only then does the plug-in build
// its own view inside.
class OpenEditor
{
public:
    explicit OpenEditor(juce::AudioPluginInstance& plugin) : editor(plugin.createEditorIfNeeded())
    {
        if (editor != nullptr)
        {
            quietX11Errors();
            editor->addToDesktop(juce::ComponentPeer::windowIsResizable);
            editor->setVisible(true);
            quietX11Errors();
            // The plug-in's view is embedded and hands its size to the window through several
            // round trips; closing in the middle of them would leave some in flight. Wait for
            // the size (the tests check it), however long a loaded machine takes.
            const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
            while ((editor->getWidth() <= 100 || editor->getHeight() <= 100) &&
                   juce::Time::getMillisecondCounter() < giveUp)
                pumpMessages(10);
        }
    }

    ~OpenEditor()
    {
        if (editor == nullptr)
            return;
        // Off the desktop first, so nothing moves or resizes the view any more; then let every
        // answer of the window system and every message it posted run while the editor still
        // exists. Twice, as a message run in the first pass may ask for one more resize.
        editor->removeFromDesktop();
        PendingWork::deliver();
        PendingWork::deliver();
        editor.reset();
    }

    juce::AudioProcessorEditor* get() const { return editor.get(); }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

class EditorTest : public HostTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
            << "the editor tests need a display: run them on a display (tests/private_display.sh)";
    }
};

TEST_P(EditorTest, OpenedAndClosedRepeatedlyWhileAudioRunsAndParametersMove)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind());
    ASSERT_TRUE(plugin->hasEditor());
    HostAudioThread audio(*plugin, random(), true);
    for (int round = 0; round < 8; ++round)
    {
        OpenEditor window(*plugin);
        ASSERT_NE(window.get(), nullptr);
        pumpMessages(150);
        // The plug-in's view is inside and has given the window its size.
        EXPECT_GT(window.get()->getWidth(), 100);
        EXPECT_GT(window.get()->getHeight(), 100);
        // The user moves a control while the host automates the others.
        parameters(*plugin)[ns1Index]->setValueNotifyingHost(
            std::uniform_real_distribution<float>(0.0f, 1.0f)(random));
        pumpMessages(50);
    }
    pumpMessages(100);
    audio.stop();
    EXPECT_GT(audio.blocks(), 50);
    EXPECT_FALSE(audio.sawBadOutput());
}

// A host restores a project from a worker thread while the window is open and audio runs; the
// last state set is the one the plug-in holds.
TEST_P(EditorTest, StateSetFromAWorkerThreadWhileOpenAndPlaying)
{
    auto random = testRandom();
    auto plugin = loadPlugin(kind());
    std::vector<juce::MemoryBlock> states;
    juce::MemoryBlock lastState;
    std::vector<std::vector<float>> values;
    for (int i = 0; i < 4; ++i)
    {
        const auto params = parameters(*plugin);
        for (int p = 0; p < kNumParameters; ++p)
            params[static_cast<size_t>(p)]->setValue(randomValue(p, random));
        settle(*plugin);
        values.push_back(parameterValues(*plugin));
        states.emplace_back();
        plugin->getStateInformation(states.back());
    }

    OpenEditor window(*plugin);
    ASSERT_NE(window.get(), nullptr);
    HostAudioThread audio(*plugin, random(), false);
    pumpMessages(100);

    std::atomic<bool> done{false};
    std::atomic<bool> emptySave{false};
    std::thread worker(
        [&]
        {
            for (int round = 0; round < 20; ++round)
            {
                const auto& state = states[static_cast<size_t>(round % 4)];
                plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
                // Hosts also save from worker threads (autosave) while all this goes on.
                juce::MemoryBlock saved;
                plugin->getStateInformation(saved);
                if (saved.getSize() < 100)
                    emptySave = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            done = true;
        });
    while (!done.load())
        pumpMessages(10);
    worker.join();
    pumpMessages(100);
    audio.stop();

    EXPECT_FALSE(audio.sawBadOutput());
    EXPECT_FALSE(emptySave.load());
    settle(*plugin);
    // Round 19 set the last of the four.
    expectSameSettings(parameterValues(*plugin), values[3]);
    plugin->getStateInformation(lastState);
    EXPECT_EQ(lastState, states[3]);
}

CDV_INSTANTIATE_HOST_SUITE(EditorTest);

} // namespace
