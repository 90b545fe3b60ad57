#pragma once

// Real pointer and keyboard input on the test's X display, through xdotool.

#include "MessagePump.h"

#include <juce_core/juce_core.h>

namespace zuvoktest
{
// Runs xdotool with the given arguments, delivering messages while it works; true if it succeeded.
inline bool xdotool (const juce::StringArray& args)
{
    juce::ChildProcess process;
    juce::StringArray command ("xdotool");
    command.addArray (args);
    if (! process.start (command))
        return false;
    for (int waited = 0; process.isRunning() && waited < 5000; waited += 20)
        pumpMessages (20);
    return process.getExitCode() == 0;
}
} // namespace zuvoktest
