#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <utility>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace juce
{
extern HWND juce_messageWindowHandle; // the framework's hidden message window
}
#endif

// SIGTERM is how a session manager, a service or `kill` asks a program to stop. Its default
// action ends the process on the spot: settings unsaved and the JACK client never closed, which
// leaves the JACK server unable to stop cleanly. This turns the signal into an ordinary quit on
// the message thread; the handler itself only sets a flag, the one thing a handler may do.
class StopSignal : private juce::Timer
{
public:
    explicit StopSignal(std::function<void()> whenStopped) : onStop(std::move(whenStopped))
    {
#if JUCE_WINDOWS
        // Windows has no sigaction, and SIGTERM comes only from raise(); there a program is
        // asked to stop through its windows. taskkill and other programs that close another's
        // windows send WM_CLOSE to every top-level window of the process, the framework's
        // hidden message window among them. Left to the default handling that window is
        // destroyed, the framework's messages (its quit among them) are no longer delivered and
        // the program never stops; so a close sent to it becomes a stop request instead.
        std::signal(SIGTERM, [](int) { requested = 1; });
        if (juce::juce_messageWindowHandle != nullptr)
            previousMessageProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(juce::juce_messageWindowHandle, GWLP_WNDPROC,
                                  reinterpret_cast<LONG_PTR>(&messageWindowProc)));
#else
        struct sigaction action = {};
        action.sa_handler = [](int) { requested = 1; };
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
#endif
        startTimerHz(10);
    }

    ~StopSignal() override
    {
        stopTimer();
        std::signal(SIGTERM, SIG_DFL);
#if JUCE_WINDOWS
        if (previousMessageProc != nullptr && juce::juce_messageWindowHandle != nullptr)
            SetWindowLongPtrW(juce::juce_messageWindowHandle, GWLP_WNDPROC,
                              reinterpret_cast<LONG_PTR>(previousMessageProc));
        previousMessageProc = nullptr;
#endif
    }

private:
    void timerCallback() override
    {
        if (requested == 0)
            return;
        requested = 0;
        onStop();
    }

#if JUCE_WINDOWS
    static LRESULT CALLBACK messageWindowProc(HWND window, UINT message, WPARAM w, LPARAM l)
    {
        if (message == WM_CLOSE)
        {
            requested = 1;
            return 0;
        }
        return CallWindowProcW(previousMessageProc, window, message, w, l);
    }

    static inline WNDPROC previousMessageProc = nullptr;
#endif
    static inline volatile std::sig_atomic_t requested = 0;
    std::function<void()> onStop;
};
