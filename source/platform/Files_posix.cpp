// Files on POSIX systems: paths as UTF-8, no-follow and non-blocking opens, rename for atomicity.
#include "platform/Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvok::platform::files
{
namespace
{
bool isRegular (const char* path)
{
    struct stat info {};
    return ::stat (path, &info) == 0 && S_ISREG (info.st_mode);
}

// A closed descriptor whatever happens; close's own result counts where the caller asks for it.
struct Descriptor
{
    explicit Descriptor (int f) : fd (f) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    bool close()
    {
        const int f = fd;
        fd = -1;
        return ::close (f) == 0;
    }
    int fd;
};
} // namespace

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes)
{
    // Checked before opening, so a FIFO or device is never even opened, and again on the open
    // descriptor in case the name was swapped in between. O_NONBLOCK keeps even that open from waiting.
    const auto path = file.getFullPathName();
    if (! isRegular (path.toRawUTF8()))
        return std::nullopt;

    Descriptor in (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (in.fd < 0 || ::fstat (in.fd, &info) != 0 || ! S_ISREG (info.st_mode) || (juce::uint64) info.st_size > maxBytes)
        return std::nullopt;

    return detail::readBounded ((juce::uint64) info.st_size, maxBytes, [&] (char* buffer, size_t capacity)
    {
        for (;;)
        {
            const auto n = ::read (in.fd, buffer, capacity);
            if (n >= 0 || errno != EINTR)
                return (long long) n;
        }
    });
}

bool replaceRegularFile (const juce::File& file, const void* data, size_t size)
{
    const auto target = file.getFullPathName();
    struct stat info {};
    if (::stat (target.toRawUTF8(), &info) == 0 ? ! S_ISREG (info.st_mode) : errno != ENOENT)
        return false;

    // A hidden name beside the target (same file system, so the move is atomic) that no preset
    // listing matches; created exclusively with the usual permissions.
    juce::File temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = file.getSiblingFile ("." + file.getFileName() + ".tmp-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    Descriptor out (fd);
    bool written = true;
    for (size_t done = 0; done < size && written;)
    {
        const auto n = ::write (out.fd, static_cast<const char*> (data) + done, size - done);
        if (n > 0)
            done += (size_t) n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            written = false;
    }

    written = written && ::fsync (out.fd) == 0;
    written = out.close() && written;

    if (written && ::rename (temporary.getFullPathName().toRawUTF8(), target.toRawUTF8()) == 0)
        return true;

    ::unlink (temporary.getFullPathName().toRawUTF8());
    return false;
}

NameStatus statusOf (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return { nameIsTaken (file) ? NameStatus::Type::linkToNothing : NameStatus::Type::missing, 0 };
    if (S_ISDIR (info.st_mode))
        return { NameStatus::Type::directory, 0 };
    if (! S_ISREG (info.st_mode))
        return { NameStatus::Type::other, 0 };
    return { NameStatus::Type::regular, (juce::uint64) info.st_size };
}

LinkFacts linkFacts (const juce::File& name)
{
    LinkFacts facts;
    const auto path = name.getFullPathName();
    struct stat linkInfo {};
    if (::lstat (path.toRawUTF8(), &linkInfo) != 0 || ! S_ISLNK (linkInfo.st_mode))
        return facts;
    facts.isLink = true;

    char real[PATH_MAX];
    if (::realpath (path.toRawUTF8(), real) == nullptr)
        return facts;
    facts.targetFound = true;
    facts.target = juce::File (juce::String::fromUTF8 (real));
    facts.linkIsMine = linkInfo.st_uid == ::geteuid();

    struct stat targetInfo {}, folderInfo {};
    facts.targetIsRegular = ::stat (real, &targetInfo) == 0 && S_ISREG (targetInfo.st_mode);
    facts.targetFolderIsMine = ::stat (facts.target.getParentDirectory().getFullPathName().toRawUTF8(), &folderInfo) == 0
                               && folderInfo.st_uid == ::geteuid();
    return facts;
}

bool nameIsTaken (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

bool rename (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool canWrite (const juce::File& file)
{
    return ::access (file.getFullPathName().toRawUTF8(), W_OK) == 0;
}

bool canCreateIn (const juce::File& folder)
{
    return ::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
}

bool isReservedName (const juce::String&) { return false; }
} // namespace zuvok::platform::files
