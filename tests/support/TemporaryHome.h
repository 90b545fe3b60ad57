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

// Points HOME, and with it the preset directory, elsewhere for one scope; HOME is read on each
// construction of the plug-in.
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home) : previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

private:
    const juce::String previous;
};
} // namespace zuvoktest
