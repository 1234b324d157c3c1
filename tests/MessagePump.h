#pragma once

// Runs JUCE's message loop by hand for programs that have no loop of their own running: the unit
// tests, the hosted-plug-in tests and the panel snapshot. Header only and free of GoogleTest, so
// that programs which link neither the plug-in's shared code nor gtest can include it.
#include <juce_events/juce_events.h>

#include <limits>

namespace juce::detail
{
// JUCE's own step of its message loop (juce_events, Linux): dispatches what is already queued.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace MessagePump
{
// Delivers what is already queued, at most maxMessages of it; never waits for more.
inline void dispatchQueued (int maxMessages = std::numeric_limits<int>::max())
{
    for (int i = 0; i < maxMessages && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Keeps the loop turning for a while, pausing pauseMs between rounds, so that real timers and the
// windowing system's events arrive and are delivered as a host's message loop would.
inline void runFor (int milliseconds, int pauseMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
    {
        dispatchQueued();
        juce::Thread::sleep (pauseMs);
    }
}
} // namespace MessagePump
