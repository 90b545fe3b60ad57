// zuvok-render: where it may load a plug-in's code from.
#include "TrustedCode.h"

#include "FileTypes.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Whether a group is the user's own private one (Debian's scheme, where umask 002 is common): the
// user's primary group, of the user's name, with no other member.
bool isOwnPrivateGroup (gid_t gid)
{
    const auto* user = ::getpwuid (::geteuid());
    if (user == nullptr || user->pw_gid != gid)
        return false;
    const auto* group = ::getgrgid (gid);
    if (group == nullptr || std::strcmp (group->gr_name, user->pw_name) != 0)
        return false;
    for (char** member = group->gr_mem; *member != nullptr; ++member)
        if (std::strcmp (*member, user->pw_name) != 0)
            return false;
    return true;
}

juce::String octal (unsigned mode)
{
    char text[16];
    std::snprintf (text, sizeof (text), "%o", mode);
    return text;
}

// Why one entry is not safe to load from, or empty.
juce::String whyNotTrustedEntry (const juce::String& at)
{
    struct stat info {};
    if (::lstat (at.toRawUTF8(), &info) != 0)
        return at + ": " + errorText (errno);
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return at + " belongs to another user (uid " + juce::String ((int) info.st_uid) + ")";
    const bool othersWrite = (info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && ! isOwnPrivateGroup (info.st_gid));
    if (othersWrite && ! (S_ISDIR (info.st_mode) && (info.st_mode & S_ISVTX) != 0))
        return at + " can be written by other users (mode " + octal (info.st_mode & 07777) + ")";
    return {};
}

// Why a path, with every link on it resolved, is not safe to load from: each folder from the root
// down, then the entry itself.
juce::String whyNotTrustedPath (const juce::String& path)
{
    char real[PATH_MAX];
    if (::realpath (path.toRawUTF8(), real) == nullptr)
        return path + ": " + errorText (errno);

    juce::String at = "/";
    auto why = whyNotTrustedEntry (at);
    for (const auto& part : juce::StringArray::fromTokens (juce::String::fromUTF8 (real), "/", ""))
        if (part.isNotEmpty() && why.isEmpty())
            why = whyNotTrustedEntry (at = (at == "/" ? juce::String() : at) + "/" + part);
    return why;
}

// The folder this program's own file is in: the kernel's word, not the name it was started by.
juce::File programFolder()
{
    char path[PATH_MAX];
    const auto length = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    if (length <= 0)
        return {};
    return juce::File (juce::String::fromUTF8 (path, (int) length)).getParentDirectory();
}
} // namespace

juce::String whyNotTrusted (const juce::File& bundle)
{
    auto why = whyNotTrustedPath (bundle.getFullPathName());
    if (why.isEmpty() && bundle.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (bundle, true, "*", juce::File::findFilesAndDirectories))
            if ((why = whyNotTrustedPath (entry.getFile().getFullPathName())).isNotEmpty())
                break;
    return why;
}

std::vector<juce::File> defaultBundlePlaces()
{
    std::vector<juce::File> places;
    const auto folder = programFolder();

    // In a build tree: <tree>/tools/zuvok-render/zuvok-render_artefacts/<config>/zuvok-render, and
    // the bundle at <tree>/ZUVOK_artefacts/<config>/VST3/ZUVOK.vst3.
    const auto tree = folder.getParentDirectory().getParentDirectory().getParentDirectory().getParentDirectory();
    if (folder.getParentDirectory().getFileName() == "zuvok-render_artefacts"
        && folder.getParentDirectory().getParentDirectory().getFileName() == "zuvok-render"
        && tree.getChildFile ("CMakeCache.txt").existsAsFile())
        places.push_back (tree.getChildFile ("ZUVOK_artefacts").getChildFile (folder.getFileName()).getChildFile ("VST3/ZUVOK.vst3"));

    // Installed: the bundle installed with it (the package's /usr/bin and /usr/lib/vst3).
    if (folder.getFileName() == "bin")
        places.push_back (folder.getParentDirectory().getChildFile ("lib/vst3/ZUVOK.vst3"));

    for (const auto& place : { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/ZUVOK.vst3"),
                               juce::File ("/usr/local/lib/vst3/ZUVOK.vst3"), juce::File ("/usr/lib/vst3/ZUVOK.vst3") })
        if (std::find (places.begin(), places.end(), place) == places.end())
            places.push_back (place);
    return places;
}
