/*
 * Fills in the platform parts of the LV2 message-loop classes. On Linux and BSD, each class holds
 * a shared framework object, so all its instances use one message thread or one host-driven loop,
 * made with the first instance and released with the last. Elsewhere both are empty and
 * dispatching does nothing.
 */
#include "Lv2EventLoop.h"

// The framework's plug-in message thread reaches for its X11 window system.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#endif

namespace cdv::lv2
{
#if JUCE_LINUX || JUCE_BSD
struct PluginMessageThread::Impl
{
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

struct HostDrivenMessageLoop::Impl
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

// Runs on the calling thread and handles what the framework has queued for this loop since the
// last call.
void HostDrivenMessageLoop::dispatchPending()
{
    impl->loop->processPendingEvents();
}
#else
struct PluginMessageThread::Impl
{
};

struct HostDrivenMessageLoop::Impl
{
};

void HostDrivenMessageLoop::dispatchPending() {}
#endif

PluginMessageThread::PluginMessageThread() : impl(std::make_unique<Impl>()) {}
PluginMessageThread::~PluginMessageThread() = default;

HostDrivenMessageLoop::HostDrivenMessageLoop() : impl(std::make_unique<Impl>()) {}
HostDrivenMessageLoop::~HostDrivenMessageLoop() = default;
} // namespace cdv::lv2
