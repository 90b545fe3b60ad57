#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock stateOf (ZuvokAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A state block around the given bytes, which need not be valid text.
juce::MemoryBlock blockWithXml (const std::string& xml)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) xml.size());
        out.write (xml.data(), xml.size());
        out.writeByte (0);
    }
    return block;
}

float plain (ZuvokAudioProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

void setPlain (ZuvokAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Every parameter moved away from its default.
void editAll (ZuvokAudioProcessor& p)
{
    setPlain (p, "input", -12.5f);
    setPlain (p, "feedback", -0.5f);
    setPlain (p, "range", 5.0f);
    setPlain (p, "factor", 0.5f);
    setPlain (p, "width", 0.25f);
    setPlain (p, "speed", 3.0f);
    setPlain (p, "mix", 0.75f);
    setPlain (p, "infinite", 1.0f);
    setPlain (p, "jam_mask", 41.0f);
    setPlain (p, "sim_stereo", 0.0f);
}

std::vector<float> allValues (ZuvokAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* id : { "input", "feedback", "range", "factor", "width", "speed", "mix", "infinite", "jam_mask", "sim_stereo" })
        values.push_back (plain (p, id));
    return values;
}
} // namespace

TEST (PluginState, blockLayoutIsMagicLengthSingleLineXmlAndZero)
{
    ZuvokAudioProcessor p;
    const auto block = stateOf (p);
    ASSERT_GT (block.getSize(), 9u);

    juce::MemoryInputStream in (block, false);
    EXPECT_EQ ((juce::uint32) in.readInt(), 0x21324356u);
    const auto n = (size_t) (juce::uint32) in.readInt();
    EXPECT_EQ (n, block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const juce::String xml (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8), n);
    EXPECT_TRUE (xml.startsWith ("<?xml"));
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));

    auto element = juce::parseXML (xml);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "ZUVOK");
    EXPECT_EQ (element->getStringAttribute ("ZUVOK_STATE_VERSION"), "3");
    EXPECT_EQ (element->getStringAttribute ("ZUVOK_ADM_DSP_VERSION"), "3");
    EXPECT_EQ (element->getNumChildElements(), 10);
    EXPECT_EQ (element->getChildByAttribute ("id", "range")->getDoubleAttribute ("value"), 3.0);
    EXPECT_EQ (element->getChildByAttribute ("id", "sim_stereo")->getDoubleAttribute ("value"), 1.0);
}

TEST (PluginState, versionStampsGoOnTheCopyOnly)
{
    ZuvokAudioProcessor p;
    (void) stateOf (p);
    EXPECT_FALSE (p.apvts.state.hasProperty ("ZUVOK_STATE_VERSION"));
    EXPECT_FALSE (p.apvts.state.hasProperty ("ZUVOK_ADM_DSP_VERSION"));
}

TEST (PluginState, roundTripRestoresEveryParameter)
{
    ZuvokAudioProcessor source;
    editAll (source);
    const auto block = stateOf (source);

    ZuvokAudioProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (target), allValues (source));
    EXPECT_EQ (target.currentPresetName, "DEFAULT");

    ZuvokAudioProcessor fresh, other;
    const auto defaults = stateOf (fresh);
    other.setStateInformation (defaults.getData(), (int) defaults.getSize());
    EXPECT_EQ (allValues (other), allValues (fresh));
}

TEST (PluginState, badBlocksChangeNothing)
{
    const auto good = [] { ZuvokAudioProcessor s; editAll (s); return stateOf (s); }();

    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    juce::MemoryBlock headerOnly (good.getData(), 8);
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);

    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock(),
        headerOnly,
        wrongMagic,
        truncated,
        blockWithXml ("<OTHER><PARAM id=\"mix\" value=\"1\"/></OTHER>"),
        blockWithXml ("<ZUVOKX><PARAM id=\"mix\" value=\"1\"/></ZUVOKX>"),
        blockWithXml ("not xml at all"),
        blockWithXml ("<ZUVOK><OTHER id=\"mix\" value=\"0.1\"/></ZUVOK>"),
        // The XML reader would loop for ever on a processing instruction followed by text.
        blockWithXml ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/><?pi?>text</ZUVOK>"),
        // Truncated and stray multi-byte sequences: the reader could run off the end of these.
        blockWithXml ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/>\xf1\xf1\xf1"),
        blockWithXml ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/>\xff\xff"),
        blockWithXml ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/><![CDATA[\xf0"),
    };

    for (const auto& block : cases)
    {
        ZuvokAudioProcessor p;
        const auto before = allValues (p);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (allValues (p), before) << "block of " << block.getSize() << " bytes";
    }
}

TEST (PluginState, lowerCaseRootAndOldVersionsAreAccepted)
{
    for (auto* xml : { "<zuvok><PARAM id=\"mix\" value=\"0.5\"/></zuvok>",
                       "<ZUVOK ZUVOK_STATE_VERSION=\"1\"><PARAM id=\"mix\" value=\"0.5\"/></ZUVOK>" })
    {
        ZuvokAudioProcessor p;
        const auto block = blockWithXml (xml);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (plain (p, "mix"), 0.5f) << xml;
    }
}

TEST (PluginState, partialParamSetChangesOnlyWhatItNames)
{
    ZuvokAudioProcessor p;
    editAll (p);
    auto expected = allValues (p);

    const auto block = blockWithXml ("<ZUVOK><PARAM id=\"mix\" value=\"-0.25\"/><PARAM id=\"nope\" value=\"7\"/></ZUVOK>");
    p.setStateInformation (block.getData(), (int) block.getSize());

    auto after = allValues (p);
    EXPECT_NEAR (after[6], -0.25f, 1e-6f);
    after[6] = expected[6] = 0.0f; // mix
    EXPECT_EQ (after, expected);
}

TEST (PluginState, valuesThatAreNotFiniteNumbersKeepTheCurrentValue)
{
    for (auto* bad : { "nan", "NaN", "inf", "-inf", "1e999", "abc", "", "0x10", "1,5" })
    {
        ZuvokAudioProcessor p;
        editAll (p);
        const auto before = allValues (p);

        const auto xml = std::string ("<ZUVOK><PARAM id=\"mix\" value=\"") + bad + "\"/><PARAM id=\"speed\" value=\"" + bad
                         + "\"/><PARAM id=\"feedback\" value=\"0.25\"/></ZUVOK>";
        const auto block = blockWithXml (xml);
        p.setStateInformation (block.getData(), (int) block.getSize());

        auto after = allValues (p);
        EXPECT_NEAR (after[1], 0.25f, 1e-6f) << bad;
        after[1] = 0.0f;
        auto expected = before;
        expected[1] = 0.0f;
        EXPECT_EQ (after, expected) << "[" << bad << "]";
    }
}
