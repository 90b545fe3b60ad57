// The factory presets where hosts list them: as LV2 presets of the bundle (JUCE's LV2 hosting
// offers them as programs, the way jalv and Ardour list them) and as VST3 preset files. Loading
// one sets exactly the preset's ten values.

#include "Vst3PresetFile.h"
#include "Vst3ClassIds.h"
#include "ZuvokHost.h"

#include "state/FactoryPresets.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace zuvoktest;

namespace
{
// Runs a block: an LV2 host hears about a restored state with the next one.
void runABlock (juce::AudioPluginInstance& p)
{
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    process (p, silence);
}

// Every parameter as the preset file sets it (an instance that took it shows the same).
void expectPresetValues (juce::AudioProcessor& p, const zuvok::factory::FactoryPreset& preset)
{
    for (int i = 0; i < zuvok::numParameters; ++i)
    {
        const auto& info = zuvok::parameterTable[i];
        const auto plain = juce::String (preset.values[i]).getDoubleValue();
        EXPECT_NEAR (findParameter (p, info.id)->getValue(), normalisedFor (p, info.id, plain), 1e-5f)
            << preset.name << ": " << info.id;
    }
}

// Every parameter away from each preset's value, so that a preset that set nothing would show.
void moveEverything (juce::AudioPluginInstance& p)
{
    for (const auto& [id, value] : { std::pair { "input", -12.5 }, { "feedback", -0.3 }, { "range", 1.0 }, { "factor", 0.5 },
                                     { "width", 0.7 }, { "speed", 7.0 }, { "mix", -0.4 }, { "infinite", 1.0 },
                                     { "jam_mask", 12.0 }, { "sim_stereo", 0.0 } })
        setPlain (p, id, value);
    runABlock (p);
}
} // namespace

TEST (HostPresets, anLv2HostOffersTheFactoryPresetsAndEachSetsItsValues)
{
    auto p = loadZuvok (HostFormat::lv2);
    ASSERT_NE (p, nullptr);

    juce::StringArray offered;
    for (int i = 0; i < p->getNumPrograms(); ++i)
        offered.add (p->getProgramName (i));

    for (const auto& preset : zuvok::factory::presets)
    {
        const int index = offered.indexOf (preset.name);
        ASSERT_GE (index, 0) << preset.name << " is not offered; offered: " << offered.joinIntoString (", ");
        moveEverything (*p);
        p->setCurrentProgram (index);
        runABlock (*p);
        expectPresetValues (*p, preset);
    }
}

TEST (HostPresets, vst3PresetFilesFollowTheFormatAndRestoreExactly)
{
    const juce::File folder (ZUVOK_VST3_PRESETS_DIR);
    auto reference = loadZuvok (HostFormat::vst3);
    ASSERT_NE (reference, nullptr);

    for (const auto& preset : zuvok::factory::presets)
    {
        const auto file = folder.getChildFile (juce::String (preset.name) + ".vstpreset");
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();

        const auto read = readVst3Preset (bytes);
        ASSERT_TRUE (read.error.isEmpty()) << preset.name << ": " << read.error;
        EXPECT_EQ (read.version, 1);
        // The component class the bundle registers, as a host finds it.
        EXPECT_EQ (hashOfClassId (read.classId), describe (HostFormat::vst3)->deprecatedUid) << read.classId;
        ASSERT_EQ (read.chunks.count ("Comp"), 1u) << preset.name;

        auto p = loadZuvok (HostFormat::vst3);
        ASSERT_NE (p, nullptr);
        moveEverything (*p);
        setComponentState (*p, read.chunks.at ("Comp"));
        expectPresetValues (*p, preset);
    }
}

// Loading the bundle writes the factory presets into the user's preset folder and repairs one
// that was damaged, over the damaged file (Windows' rename refuses an existing target, so a
// replace there needs its own call); the user's own presets stay as they are.
TEST (HostPresets, loadingWritesTheFactoryFilesAndRepairsADamagedOne)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("PLIMO/ZUVOK/presets");
    const auto fileOf = [&] (const zuvok::factory::FactoryPreset& preset) { return folder.getChildFile (juce::String (preset.name) + ".zuvok"); };

    ASSERT_NE (loadZuvok(), nullptr);
    std::map<std::string, juce::String> written;
    for (const auto& preset : zuvok::factory::presets)
    {
        written[preset.name] = fileOf (preset).loadFileAsString();
        EXPECT_TRUE (written[preset.name].startsWith ("<ZUVOK><PARAM id=\"input\"")) << preset.name;
        EXPECT_TRUE (written[preset.name].endsWith ("</ZUVOK>\r\n")) << preset.name;
    }

    const auto mine = folder.getChildFile (juce::String::fromUTF8 ("J\xc3\xbcrgen-\xe6\x97\xa5.zuvok"));
    ASSERT_TRUE (mine.replaceWithText ("<ZUVOK/>"));
    ASSERT_TRUE (folder.getChildFile ("DEFAULT.zuvok").replaceWithText ("<ZUVOK><PARAM id=\"mix\" val"));
    ASSERT_TRUE (folder.getChildFile ("ALL BUTTONS IN.zuvok").deleteFile());

    ASSERT_NE (loadZuvok(), nullptr);
    for (const auto& preset : zuvok::factory::presets)
        EXPECT_EQ (fileOf (preset).loadFileAsString(), written[preset.name]) << preset.name;
    EXPECT_EQ (mine.loadFileAsString(), "<ZUVOK/>");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 4); // nothing left beside
}
