#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace zuvoktest
{
// A new directory or empty file in the temporary directory, named after `name`, created atomically:
// test programs run side by side, and a name merely free at the time of asking can be taken by two.
inline juce::File uniqueTemporaryDirectory (const char* name)
{
    auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (juce::String (name) + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (path.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::abort();
    }
    return juce::File (path);
}

inline juce::File uniqueTemporaryFile (const char* name, const char* suffix)
{
    const juce::String suffixText (suffix);
    auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (juce::String (name) + "-XXXXXX" + suffixText).getFullPathName().toStdString();
    const int fd = ::mkstemps (path.data(), suffixText.length());
    if (fd < 0)
    {
        std::perror ("mkstemps");
        std::abort();
    }
    ::close (fd);
    return juce::File (path);
}

// Points HOME at a fresh directory for the life of the process's test run, so the plug-in's
// preset directory is never the real user's; removed again at the end.
class TemporaryHome
{
public:
    explicit TemporaryHome (const char* name) : dir (uniqueTemporaryDirectory (name))
    {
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
