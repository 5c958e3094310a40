#pragma once

#include <juce_events/juce_events.h>

// The framework's own step of its message loop. Plug-in builds leave out the dispatch loop
// with a time limit, so a test that plays the message thread runs the queue with this.
namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace cdvtest
{
// Delivers every message waiting on the queue (timers, async updates), then returns.
inline void pumpMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}
} // namespace cdvtest
