#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::File presetDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("PLIMO/ZUVOK/presets");
}

struct FactoryPresets : ::testing::Test
{
    void SetUp() override { presetDirectory().getParentDirectory().getParentDirectory().deleteRecursively(); }
};

const char* defaultBytes =
    "<ZUVOK><PARAM id=\"input\" value=\"0.0\"/><PARAM id=\"feedback\" value=\"0.0\"/><PARAM id=\"range\" value=\"3.0\"/>"
    "<PARAM id=\"factor\" value=\"1.0\"/><PARAM id=\"width\" value=\"0.0\"/><PARAM id=\"speed\" value=\"1.0\"/>"
    "<PARAM id=\"mix\" value=\"0.0\"/><PARAM id=\"infinite\" value=\"0.0\"/><PARAM id=\"jam_mask\" value=\"0.0\"/>"
    "<PARAM id=\"sim_stereo\" value=\"1.0\"/></ZUVOK>\r\n";

const char* allButtonsInBytes =
    "<ZUVOK><PARAM id=\"input\" value=\"0.0\"/><PARAM id=\"feedback\" value=\"0.55\"/><PARAM id=\"range\" value=\"5.0\"/>"
    "<PARAM id=\"factor\" value=\"0.80\"/><PARAM id=\"width\" value=\"0.18\"/><PARAM id=\"speed\" value=\"0.55\"/>"
    "<PARAM id=\"mix\" value=\"0.55\"/><PARAM id=\"infinite\" value=\"0.0\"/><PARAM id=\"jam_mask\" value=\"63.0\"/>"
    "<PARAM id=\"sim_stereo\" value=\"1.0\"/></ZUVOK>\r\n";

const char* limiterBytes =
    "<ZUVOK><PARAM id=\"input\" value=\"6.0\"/><PARAM id=\"feedback\" value=\"0.0\"/><PARAM id=\"range\" value=\"3.0\"/>"
    "<PARAM id=\"factor\" value=\"1.0\"/><PARAM id=\"width\" value=\"0.0\"/><PARAM id=\"speed\" value=\"1.0\"/>"
    "<PARAM id=\"mix\" value=\"1.0\"/><PARAM id=\"infinite\" value=\"0.0\"/><PARAM id=\"jam_mask\" value=\"-1.0\"/>"
    "<PARAM id=\"sim_stereo\" value=\"1.0\"/></ZUVOK>\r\n";

juce::String bytesOf (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data.toString();
}
} // namespace

TEST_F (FactoryPresets, firstConstructionCreatesTheDirectoryWithTheThreeExactFiles)
{
    ZuvokAudioProcessor p;
    EXPECT_EQ (p.presetDir, presetDirectory());
    ASSERT_TRUE (presetDirectory().isDirectory());

    struct { const char* name; const char* bytes; } cases[] = {
        { "DEFAULT.zuvok", defaultBytes },
        { "ALL BUTTONS IN.zuvok", allButtonsInBytes },
        { "NO BUTTONS LIMITER.zuvok", limiterBytes },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bytesOf (presetDirectory().getChildFile (c.name)), juce::String (c.bytes)) << c.name;

    const auto defaultFile = presetDirectory().getChildFile ("DEFAULT.zuvok");
    EXPECT_EQ (defaultFile.getSize(), 340);

    auto files = presetDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (files.size(), 3); // no temporary files left behind
}

TEST_F (FactoryPresets, identicalFilesAreLeftUntouched)
{
    { ZuvokAudioProcessor first; }
    const auto file = presetDirectory().getChildFile ("DEFAULT.zuvok");
    const auto stamp = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (file.setLastModificationTime (stamp));
    const auto inode = file.getFileIdentifier();

    ZuvokAudioProcessor second;
    EXPECT_EQ (file.getLastModificationTime(), stamp);
    EXPECT_EQ (file.getFileIdentifier(), inode);
}

TEST_F (FactoryPresets, editedOrDeletedFactoryFilesAreRestoredAndOthersUntouched)
{
    { ZuvokAudioProcessor first; }
    presetDirectory().getChildFile ("ALL BUTTONS IN.zuvok").replaceWithText ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/></ZUVOK>");
    presetDirectory().getChildFile ("NO BUTTONS LIMITER.zuvok").deleteFile();
    presetDirectory().getChildFile ("notes.txt").replaceWithText ("keep me");
    presetDirectory().getChildFile ("MINE.zuvok").replaceWithText ("<ZUVOK/>");

    ZuvokAudioProcessor second;
    EXPECT_EQ (bytesOf (presetDirectory().getChildFile ("ALL BUTTONS IN.zuvok")), juce::String (allButtonsInBytes));
    EXPECT_EQ (bytesOf (presetDirectory().getChildFile ("NO BUTTONS LIMITER.zuvok")), juce::String (limiterBytes));
    EXPECT_EQ (bytesOf (presetDirectory().getChildFile ("notes.txt")), "keep me");
    EXPECT_EQ (bytesOf (presetDirectory().getChildFile ("MINE.zuvok")), "<ZUVOK/>");
}

TEST_F (FactoryPresets, anUnwritableDirectoryIsSilent)
{
    // A file where the directory should be: nothing can be created, construction goes on.
    presetDirectory().getParentDirectory().createDirectory();
    presetDirectory().replaceWithText ("in the way");

    ZuvokAudioProcessor p;
    EXPECT_TRUE (presetDirectory().existsAsFile());
    EXPECT_EQ (p.getName(), "ZUVOK");
    presetDirectory().deleteFile();
}
