#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own dispatcher on Linux; the public loop is compiled out where modal loops are off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zuvoktest
{
// Delivers pending messages (async callbacks, timers, window events) for the given time.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Delivers pending messages until the condition holds or the time is up; returns the condition.
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        pumpMessages (10);
    return condition();
}
} // namespace zuvoktest
