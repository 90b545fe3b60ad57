// Files on Windows: every path through the wide calls (the narrow C runtime reads UTF-8 as the
// ANSI code page), MoveFileExW to replace an existing file (rename refuses one), device names
// refused before anything is opened.
#include "platform/Files.h"

#include <windows.h>

namespace zuvok::platform::files
{
namespace
{
const wchar_t* wide (const juce::File& file) { return file.getFullPathName().toWideCharPointer(); }

// A closed handle whatever happens; CloseHandle's own result counts where the caller asks for it.
struct Handle
{
    explicit Handle (HANDLE h) : handle (h) {}
    ~Handle()
    {
        if (isOpen())
            ::CloseHandle (handle);
    }
    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
    bool close()
    {
        const auto h = handle;
        handle = INVALID_HANDLE_VALUE;
        return ::CloseHandle (h) != 0;
    }
    HANDLE handle;
};

// Opens whatever is under the name, links followed, for reading its bytes or only its facts. A
// device name is never opened (a serial port may wait).
HANDLE openExisting (const juce::File& file, DWORD access)
{
    if (isReservedName (file.getFileName()))
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW (wide (file), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

NameStatus statusOfOpen (HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType (handle) != FILE_TYPE_DISK || ! ::GetFileInformationByHandle (handle, &info))
        return { NameStatus::Type::other, 0 };
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return { NameStatus::Type::directory, 0 };
    return { NameStatus::Type::regular, ((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow };
}
} // namespace

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes)
{
    Handle in (openExisting (file, GENERIC_READ));
    if (! in.isOpen())
        return std::nullopt;
    const auto status = statusOfOpen (in.handle);
    if (status.type != NameStatus::Type::regular || status.size > maxBytes)
        return std::nullopt;

    return detail::readBounded (status.size, maxBytes, [&] (char* buffer, size_t capacity)
    {
        DWORD n = 0;
        if (! ::ReadFile (in.handle, buffer, (DWORD) juce::jmin (capacity, (size_t) 1 << 20), &n, nullptr))
            return -1LL;
        return (long long) n;
    });
}

bool replaceRegularFile (const juce::File& file, const void* data, size_t size)
{
    const auto type = statusOf (file).type;
    if (isReservedName (file.getFileName())
        || ! (type == NameStatus::Type::missing || type == NameStatus::Type::linkToNothing || type == NameStatus::Type::regular))
        return false;

    // A name beside the target (same volume, so the move is atomic) that no preset listing
    // matches, created exclusively.
    juce::File temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt)
    {
        temporary = file.getSiblingFile ("." + file.getFileName() + ".tmp-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
        created = ::CreateFileW (wide (temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (created == INVALID_HANDLE_VALUE)
        return false;

    Handle out (created);
    bool written = true;
    for (size_t done = 0; done < size && written;)
    {
        DWORD n = 0;
        const auto chunk = (DWORD) juce::jmin (size - done, (size_t) 1 << 20);
        written = ::WriteFile (out.handle, static_cast<const char*> (data) + done, chunk, &n, nullptr) && n > 0;
        done += n;
    }

    written = written && ::FlushFileBuffers (out.handle);
    written = out.close() && written;

    if (written && ::MoveFileExW (wide (temporary), wide (file), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;

    ::DeleteFileW (wide (temporary));
    return false;
}

NameStatus statusOf (const juce::File& file)
{
    if (isReservedName (file.getFileName()))
        return { NameStatus::Type::other, 0 };

    Handle h (openExisting (file, 0));
    if (h.isOpen())
        return statusOfOpen (h.handle);
    return { nameIsTaken (file) ? NameStatus::Type::linkToNothing : NameStatus::Type::missing, 0 };
}

LinkFacts linkFacts (const juce::File&) { return {}; }

bool nameIsTaken (const juce::File& file)
{
    return ::GetFileAttributesW (wide (file)) != INVALID_FILE_ATTRIBUTES;
}

bool rename (const juce::File& from, const juce::File& to)
{
    return ::MoveFileExW (wide (from), wide (to), 0) != 0;
}

bool canWrite (const juce::File& file) { return file.hasWriteAccess(); }

bool canCreateIn (const juce::File& folder) { return folder.hasWriteAccess(); }

bool isReservedName (const juce::String& name)
{
    // Windows takes the part before the first dot, trailing spaces dropped, in any letter case.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    for (const auto* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (stem == device)
            return true;

    // COM1 ... COM9 and LPT1 ... LPT9, the superscript digits 1, 2 and 3 included.
    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")))
        return juce::String ("123456789").containsChar (stem[3])
            || stem[3] == (juce::juce_wchar) 0xb9 || stem[3] == (juce::juce_wchar) 0xb2 || stem[3] == (juce::juce_wchar) 0xb3;
    return false;
}
} // namespace zuvok::platform::files
