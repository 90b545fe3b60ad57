#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace zuvoktest
{
// Points HOME at a fresh directory for the life of the process's test run, so the plug-in's
// preset directory is never the real user's; removed again at the end.
class TemporaryHome
{
public:
    explicit TemporaryHome (const char* name)
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, "", false))
    {
        dir.createDirectory();
        setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~TemporaryHome() { dir.deleteRecursively(); }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    const juce::File dir;
};
} // namespace zuvoktest
