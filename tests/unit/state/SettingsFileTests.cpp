// The app's settings file is screened before JUCE's properties file reads it: a file that would
// abort, crash, block or stall the app on every start is moved aside, kept for the user.

#include "plugin/PluginProcessor.h"
#include "SettingsFiles.h"
#include "StateBlocks.h"
#include "TemporaryHome.h"
#include "state/ZuvokSettingsFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace zuvoktest;
using zuvok::settings::Screening;

namespace
{
struct SettingsFolder
{
    SettingsFolder() : dir (uniqueTemporaryDirectory ("zuvok-settings")) {}
    ~SettingsFolder()
    {
        ::chmod (dir.getFullPathName().toRawUTF8(), 0700);
        dir.deleteRecursively();
    }

    juce::File file() const { return dir.getChildFile ("ZUVOK.settings"); }
    juce::File aside() const { return dir.getChildFile ("ZUVOK.settings.bad"); }

    const juce::File dir;
};

bool isSound (const std::string& bytes) { return zuvok::settings::isSound (bytes.data(), bytes.size()); }

// What the app saves: its audio setup, the input switch, and the plug-in's state.
std::string savedByTheApp (const juce::MemoryBlock& state)
{
    return settingsWith (
        "  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"default\" audioInputDeviceName=\"default\"/>\n  </VALUE>\n"
        + settingsValue ("shouldMuteInput", "1") + settingsValue ("filterState", state.toBase64Encoding().toStdString()));
}
} // namespace

TEST (SettingsFile, contentsThatCannotBeTrustedAreNotSound)
{
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "state count -1", settingsWithStateCount ("-1") },
        { "state count 4294967295", settingsWithStateCount ("4294967295") },
        { "state count 2147483647", settingsWithStateCount ("2147483647") },
        { "state count one too many", settingsWithStateCount ("9") },
        { "30,000 levels deep", settingsNested (30000) },
        { "one level deeper than the bound", settingsNested (zuvok::xml::maxDepth) },
        { "50,000 values", settingsWithValues (50000) },
        { "a value holding a deep document",
          settingsWith (settingsValue ("audioSetup", [] {
              std::string s;
              for (int i = 0; i < 100; ++i) s += "&lt;a&gt;";
              return s;
          }())) },
        { "an entity", "<!DOCTYPE PROPERTIES [<!ENTITY e \"x\">]><PROPERTIES><VALUE name=\"a\" val=\"&e;\"/></PROPERTIES>" },
        { "JUCE's binary form", std::string ("PROP\x01\0\0\0", 8) + "name value" },
        { "another root", "<ZUVOK/>" },
        { "not text", std::string ("\xff\xfe\x00\x01", 4) },
        // JUCE parses the file's bytes where they lie: a lead byte near the end steps past them.
        { "bytes that are not UTF-8", settingsWith (settingsValue ("a", "x")) + std::string (40, '\xff') },
        { "a lead byte in a value", settingsWith (settingsValue ("a", "\xdf")) },
        { "a NUL inside", settingsWith (settingsValue ("a", std::string ("x\0y", 3))) },
        { "empty", "" },
        { "quotes that a rewrite writes six times as long",
          "<PROPERTIES><VALUE name=\"q\" val='" + std::string (100 * 1024, '"') + "'/></PROPERTIES>" },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (isSound (c.bytes)) << c.name;

    ZuvokAudioProcessor p;
    juce::MemoryBlock state;
    p.getStateInformation (state);
    EXPECT_TRUE (isSound (savedByTheApp (state)));
    EXPECT_TRUE (isSound (settingsWithValues (200)));
    EXPECT_TRUE (isSound (settingsWith ({})));
}

// Whatever is taken, JUCE saves again with the largest state the plug-in takes, and the result is
// taken on the next start: the app never sets its own file aside.
TEST (SettingsFile, whatIsTakenIsTakenAgainAfterTheAppSaves)
{
    const TemporaryHome home ("zuvok-settings-home");
    SettingsFolder folder;
    const auto largestState = xmlStateBlock ("<ZUVOK big=\"" + std::string (zuvok::xml::maxDocumentBytes - 100, '7') + "\"/>");

    for (const auto& bytes : { settingsWithValues (200), settingsNested (zuvok::xml::maxDepth - 3),
                               settingsWith (settingsValue ("q", std::string (40 * 1024, 'x'))) })
    {
        ASSERT_TRUE (isSound (bytes));
        ASSERT_TRUE (folder.file().replaceWithData (bytes.data(), bytes.size()));
        {
            juce::PropertiesFile settings (folder.file(), {});
            settings.setValue ("filterState", largestState.toBase64Encoding());
            settings.setValue ("shouldMuteInput", true);
            ASSERT_TRUE (settings.save());
        }
        const auto saved = folder.file().loadFileAsString().toStdString();
        EXPECT_TRUE (isSound (saved)) << saved.size() << " bytes";
    }
}

TEST (SettingsFile, aFileThatIsNotSoundIsMovedAsideAndKept)
{
    const TemporaryHome home ("zuvok-settings-home");
    SettingsFolder folder;
    const auto bad = settingsWithStateCount ("-1");
    ASSERT_TRUE (folder.file().replaceWithData (bad.data(), bad.size()));

    auto s = zuvok::settings::screen (folder.file());
    EXPECT_EQ (s.outcome, Screening::Outcome::movedAside);
    EXPECT_EQ (s.movedTo, folder.aside());
    EXPECT_FALSE (folder.file().exists());
    EXPECT_EQ (folder.aside().loadFileAsString().toStdString(), bad);
    EXPECT_TRUE (s.problem.contains ("ZUVOK.settings.bad")) << s.problem;

    // The next bad file does not take the place of the first.
    ASSERT_TRUE (folder.file().replaceWithData (bad.data(), bad.size()));
    s = zuvok::settings::screen (folder.file());
    EXPECT_EQ (s.movedTo, folder.dir.getChildFile ("ZUVOK.settings.bad-2"));
    EXPECT_TRUE (folder.aside().existsAsFile());

    // Then there is nothing to read, and nothing to say.
    s = zuvok::settings::screen (folder.file());
    EXPECT_EQ (s.outcome, Screening::Outcome::sound);
    EXPECT_TRUE (s.problem.isEmpty());
}

// What sits under the name may be anything; none of it blocks, and only a folder stays in place.
TEST (SettingsFile, whatIsNotASmallRegularFileIsHandledAtOnce)
{
    const TemporaryHome home ("zuvok-settings-home");
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        Screening::Outcome outcome;
    } cases[] = {
        { "a FIFO", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }, Screening::Outcome::movedAside },
        { "a link to /dev/zero", [] (const juce::File& f) { return ::symlink ("/dev/zero", f.getFullPathName().toRawUTF8()) == 0; }, Screening::Outcome::movedAside },
        { "a link to nothing", [] (const juce::File& f) { return ::symlink ("/nonexistent/zuvok", f.getFullPathName().toRawUTF8()) == 0; }, Screening::Outcome::movedAside },
        { "a 2 MB file", [] (const juce::File& f) { return f.replaceWithText (juce::String::repeatedString ("x", 2 * 1024 * 1024)); }, Screening::Outcome::movedAside },
        { "a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, Screening::Outcome::notMoved },
    };

    for (const auto& c : cases)
    {
        SettingsFolder folder;
        ASSERT_TRUE (c.make (folder.file())) << c.name;
        const auto s = zuvok::settings::screen (folder.file());
        EXPECT_EQ (s.outcome, c.outcome) << c.name;
        EXPECT_TRUE (s.problem.isNotEmpty()) << c.name;
        if (c.outcome == Screening::Outcome::notMoved)
            EXPECT_TRUE (folder.file().isDirectory()) << c.name;
        else
            EXPECT_FALSE (folder.file().exists() || folder.file().isSymbolicLink()) << c.name;
    }
}

// A settings file that is a symbolic link, as dotfile managers keep it: saving replaced the link
// with a plain file and left its target stale. The user's own link to a regular file in a folder of
// theirs is now written through and stays a link; any other link is replaced as before, and the
// user is told once (the next start finds the plain file).
TEST (SettingsFile, theUsersOwnLinkIsWrittenThroughAndAnyOtherReplacedWithWord)
{
    const TemporaryHome home ("zuvok-settings-home");
    const uid_t self = ::geteuid();
    constexpr uid_t someoneElse = 65534;
    const bool root = self == 0;
    const struct
    {
        const char* name;
        bool runsHere; // giving a link or folder to another user needs root
        bool relative;
        uid_t linkOwner, folderOwner;
        bool writtenThrough;
    } cases[] = {
        { "our link to our file", true, false, self, self, true },
        { "our relative link, as dotfile managers make it", true, true, self, self, true },
        { "another user's link", root, false, someoneElse, self, false },
        { "our link into another user's folder", root, false, self, someoneElse, false },
    };

    for (const auto& c : cases)
    {
        if (! c.runsHere)
            continue;
        SettingsFolder folder;
        const auto dotfiles = folder.dir.getChildFile ("dotfiles");
        const auto target = dotfiles.getChildFile ("ZUVOK.settings");
        ASSERT_TRUE (dotfiles.createDirectory());
        const auto before = settingsWith (settingsValue ("editorWidth", "1920"));
        ASSERT_TRUE (target.replaceWithData (before.data(), before.size()));
        ASSERT_EQ (::chown (dotfiles.getFullPathName().toRawUTF8(), c.folderOwner, (gid_t) -1), 0);
        ASSERT_EQ (::symlink (c.relative ? "dotfiles/ZUVOK.settings" : target.getFullPathName().toRawUTF8(), folder.file().getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::lchown (folder.file().getFullPathName().toRawUTF8(), c.linkOwner, (gid_t) -1), 0);

        const auto s = zuvok::settings::screen (folder.file());
        EXPECT_EQ (s.outcome, Screening::Outcome::sound) << c.name;
        EXPECT_EQ (s.saveTo, c.writtenThrough ? target : folder.file()) << c.name;
        EXPECT_EQ (s.problem.isEmpty(), c.writtenThrough) << c.name << ": " << s.problem;

        // As the app saves: JUCE's properties file on the file the screening names.
        {
            juce::PropertiesFile settings (s.saveTo, {});
            EXPECT_EQ (settings.getIntValue ("editorWidth"), 1920) << c.name;
            settings.setValue ("editorWidth", 1280);
            ASSERT_TRUE (settings.save()) << c.name;
        }
        EXPECT_EQ (folder.file().isSymbolicLink(), c.writtenThrough) << c.name;
        EXPECT_TRUE (folder.file().loadFileAsString().contains ("val=\"1280\"")) << c.name;
        EXPECT_EQ (target.loadFileAsString().contains ("val=\"1280\""), c.writtenThrough) << c.name;
        ::chown (dotfiles.getFullPathName().toRawUTF8(), self, (gid_t) -1);
    }
}
