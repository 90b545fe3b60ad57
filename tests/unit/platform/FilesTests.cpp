// The platform layer's file calls, run natively and, cross-built, under Wine: replacing a file that
// exists (Windows' rename refuses one), names beyond ASCII (the narrow C runtime on Windows reads
// UTF-8 as the ANSI code page), what is not a regular file, and Windows' device names.

#include "platform/Files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace files = zuvok::platform::files;

namespace
{
bool onWindows() { return (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0; }

struct PlatformFiles : ::testing::Test
{
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("zuvok-files-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // The names in the folder as the system lists them.
    juce::StringArray listing() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::File folder;
};

juce::String read (const juce::File& file, size_t maxBytes = 1024)
{
    const auto bytes = files::readRegularFile (file, maxBytes);
    return bytes.has_value() ? bytes->toString() : juce::String ("(nothing)");
}
} // namespace

TEST_F (PlatformFiles, anExistingFileIsReplacedWholeAndNothingIsLeftBeside)
{
    const auto file = folder.getChildFile ("DEFAULT.zuvok");
    ASSERT_TRUE (file.replaceWithText ("damaged"));

    const juce::String fresh ("<ZUVOK/>\r\n");
    ASSERT_TRUE (files::replaceRegularFile (file, fresh.toRawUTF8(), fresh.getNumBytesAsUTF8()));
    EXPECT_EQ (read (file), fresh);
    EXPECT_EQ (listing(), juce::StringArray ("DEFAULT.zuvok"));

    // And again over the file it wrote itself.
    ASSERT_TRUE (files::replaceRegularFile (file, "x", 1));
    EXPECT_EQ (read (file), "x");
    EXPECT_EQ (listing(), juce::StringArray ("DEFAULT.zuvok"));
}

TEST_F (PlatformFiles, namesBeyondAsciiAreKeptLetterForLetter)
{
    const char* names[] = { "J\xc3\xbcrgen-\xe6\x97\xa5.zuvok", "\xc3\x86r\xc3\xb8 \xc3\x9f.zuvok",
                            "\xd0\x9f\xd1\x80\xd0\xb5\xd1\x81\xd0\xb5\xd1\x82.zuvok", "\xf0\x9f\x8e\xb8 4-byte.zuvok" };
    for (const auto* utf8 : names)
    {
        const auto name = juce::String::fromUTF8 (utf8);
        const auto file = folder.getChildFile (name);
        SCOPED_TRACE (utf8);

        // Written by the platform layer: listed under exactly that name, read back the same.
        ASSERT_TRUE (files::replaceRegularFile (file, utf8, std::strlen (utf8)));
        EXPECT_EQ (listing(), juce::StringArray (name));
        EXPECT_EQ (read (file), name);
        EXPECT_EQ (files::statusOf (file).type, files::NameStatus::Type::regular);

        // Written by someone else under that name (JUCE's own file calls): found and read.
        ASSERT_TRUE (file.deleteFile());
        ASSERT_TRUE (file.replaceWithText ("theirs"));
        EXPECT_EQ (read (file), "theirs");
        EXPECT_EQ (files::statusOf (file).size, 6u);
        ASSERT_TRUE (file.deleteFile());
    }
}

TEST_F (PlatformFiles, whatIsNotASmallRegularFileIsNeitherReadNorReplaced)
{
    const auto directory = folder.getChildFile ("a folder.zuvok");
    ASSERT_TRUE (directory.createDirectory());
    EXPECT_EQ (read (directory), "(nothing)");
    EXPECT_FALSE (files::replaceRegularFile (directory, "x", 1));
    EXPECT_TRUE (directory.isDirectory());
    EXPECT_EQ (files::statusOf (directory).type, files::NameStatus::Type::directory);

    const auto large = folder.getChildFile ("large.zuvok");
    ASSERT_TRUE (large.replaceWithText (juce::String::repeatedString ("x", 2000)));
    EXPECT_EQ (read (large, 1999), "(nothing)");
    EXPECT_EQ (read (large, 2000).length(), 2000);

    const auto missing = folder.getChildFile ("missing.zuvok");
    EXPECT_EQ (read (missing), "(nothing)");
    EXPECT_EQ (files::statusOf (missing).type, files::NameStatus::Type::missing);
    EXPECT_FALSE (files::nameIsTaken (missing));

    EXPECT_EQ (listing(), juce::StringArray ("a folder.zuvok", "large.zuvok"));
}

TEST_F (PlatformFiles, aFileIsRenamedBesideItself)
{
    const auto from = folder.getChildFile ("ZUVOK.settings");
    const auto to = folder.getChildFile (juce::String::fromUTF8 ("ZUVOK.settings.bad-\xc3\xa9"));
    ASSERT_TRUE (from.replaceWithText ("kept"));
    ASSERT_TRUE (files::rename (from, to));
    EXPECT_EQ (listing(), juce::StringArray (to.getFileName()));
    EXPECT_EQ (read (to), "kept");
}

// Windows keeps device names in every folder and with any extension; elsewhere they are names.
TEST_F (PlatformFiles, deviceNamesAreReservedOnWindowsOnly)
{
    const struct
    {
        const char* name;
        bool device;
    } cases[] = {
        { "CON", true },        { "con", true },       { "Nul.zuvok", true },   { "AUX.backup.zuvok", true },
        { "PRN .zuvok", true }, { "COM1", true },      { "lpt9.zuvok", true },  { "CONIN$", true },
        { "COM\xc2\xb9", true }, { "COM0", false },    { "COM10", false },      { "CONSOLE", false },
        { "NULL.zuvok", false }, { "my CON", false },  { "DEFAULT", false },    { "LPT", false },
    };
    for (const auto& c : cases)
    {
        const auto name = juce::String::fromUTF8 (c.name);
        const bool reserved = c.device && onWindows();
        EXPECT_EQ (files::isReservedName (name), reserved) << c.name;

        // Never written as a file where the system keeps the name.
        const auto file = folder.getChildFile (name.endsWith (".zuvok") ? name : name + ".zuvok");
        EXPECT_EQ (files::replaceRegularFile (file, "x", 1), ! reserved) << c.name;
        EXPECT_EQ (read (file) == "x", ! reserved) << c.name;
        file.deleteFile();
    }
}
