// Files as the plug-in needs them whatever the operating system: reading without blocking or
// flooding, replacing atomically, looking at a name without following it. Paths are juce::File
// (UTF-8 on POSIX, wide on Windows).
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace zuvok::platform::files
{
// The bytes of a regular file (links followed) of at most maxBytes; nothing for anything else:
// missing, a directory, a FIFO or pipe, a device, larger than maxBytes, unreadable. Never blocks,
// and never reads more than maxBytes + 1 bytes.
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes);

// Replaces the file with the given bytes through a temporary file beside it, moved over the target
// only once every byte is written and flushed to disk (an existing target included). Refuses a
// target that exists and is not a regular file (a directory, a FIFO, a device). False on any
// failure, with the old file as it was and no temporary file left behind.
bool replaceRegularFile (const juce::File& file, const void* data, size_t size);

// What a name holds, links followed; a link whose target is missing is told apart.
struct Status
{
    enum class Type
    {
        missing,
        linkToNothing,
        regular,
        directory,
        other // a FIFO, a device, a socket
    };
    Type type = Type::missing;
    juce::uint64 size = 0;
};
Status statusOf (const juce::File& file);

// A symbolic link under the name, and what the user owns of it and its target. Windows' links are
// not looked into: there the name counts as no link.
struct LinkFacts
{
    bool isLink = false;
    bool targetFound = false;  // resolved, every link on the way followed
    juce::File target;         // when found
    bool linkIsMine = false;   // the link belongs to this process's user
    bool targetIsRegular = false;
    bool targetFolderIsMine = false;
};
LinkFacts linkFacts (const juce::File& name);

// Whether anything at all, a link to nothing included, is under the name.
bool nameIsTaken (const juce::File& file);

// Renames a file beside itself (the target name is known to be free). False when it failed.
bool rename (const juce::File& from, const juce::File& to);

// Whether this process may change an existing file, or create files in an existing folder.
bool canWrite (const juce::File& file);
bool canCreateIn (const juce::File& folder);

// Whether the system reserves a file name regardless of its folder and extension (Windows' device
// names such as CON, NUL and COM1); such a name never becomes a preset file.
bool isReservedName (const juce::String& name);
} // namespace zuvok::platform::files
