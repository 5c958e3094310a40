#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>
#include <utility>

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
        // Windows has no sigaction; there a program is asked to stop through its windows, which
        // the framework turns into a quit already, and SIGTERM comes only from raise().
        std::signal(SIGTERM, [](int) { requested = 1; });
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
    }

private:
    void timerCallback() override
    {
        if (requested == 0)
            return;
        requested = 0;
        onStop();
    }

    static inline volatile std::sig_atomic_t requested = 0;
    std::function<void()> onStop;
};
