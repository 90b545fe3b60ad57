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
struct NameStatus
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
NameStatus statusOf (const juce::File& file);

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

namespace detail
{
// The reading loop both systems share: `readSome (buffer, capacity)` gives the bytes read, 0 at the
// end, less than 0 on failure. The size may change while reading, so at most one byte beyond the
// bound is read to notice.
template <typename ReadSome>
std::optional<juce::MemoryBlock> readBounded (juce::uint64 sizeNow, size_t maxBytes, ReadSome&& readSome)
{
    const size_t limit = maxBytes + 1;
    juce::MemoryBlock bytes ((size_t) juce::jmin (sizeNow + 1, (juce::uint64) limit));
    size_t total = 0;
    while (total < limit)
    {
        if (total == bytes.getSize())
            bytes.setSize (juce::jmin (2 * total, limit));

        const auto n = readSome (static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);
        if (n == 0)
            break;
        if (n < 0)
            return std::nullopt;
        total += (size_t) n;
    }

    if (total > maxBytes)
        return std::nullopt;
    bytes.setSize (total);
    return bytes;
}
} // namespace detail

// Whether the system reserves a file name regardless of its folder and extension (Windows' device
// names such as CON, NUL and COM1); such a name never becomes a preset file.
bool isReservedName (const juce::String& name);
} // namespace zuvok::platform::files
