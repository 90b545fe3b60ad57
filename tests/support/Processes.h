#pragma once

// Runs another program and collects what it prints (standard output and error together).

#include <juce_core/juce_core.h>

namespace zuvoktest
{
struct ProgramRun
{
    int exitCode;
    juce::String output;
};

// Gives up on the program after `seconds` (it is killed), so a hung program fails its test.
inline ProgramRun runProgram (const juce::StringArray& command, int seconds = 60)
{
    juce::StringArray bounded { "timeout", "-k", "5", juce::String (seconds) };
    bounded.addArray (command);
    juce::ChildProcess process;
    if (! process.start (bounded))
        return { -1, "could not start " + command.joinIntoString (" ") };
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return { (int) process.getExitCode(), output };
}
} // namespace zuvoktest
