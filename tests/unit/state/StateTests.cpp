#include "plugin/PluginProcessor.h"
#include "StateBlocks.h"
#include "state/ZuvokXml.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{
juce::MemoryBlock stateOf (ZuvokAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

using zuvoktest::xmlStateBlock;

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

// A value that differs from the one before by less than a double's epsilon: JUCE's value tree
// kept the old one (it compares with that tolerance) and its writer turns tiny values into "0.0",
// so a WIDTH of 2.86e-37 (an LV2 host may set it through its control port) was saved as 0 and a
// reopened session differed from the one saved. Now each value is written from its parameter as the
// shortest text that reads back as exactly that value.
TEST (PluginState, tinyValuesAreSavedAsTheyAre)
{
    for (const float tiny : { 2.86e-37f, 1.0e-30f, FLT_MIN, 1.0e-7f, 3.0e-6f })
    {
        ZuvokAudioProcessor source;
        for (auto* id : { "width", "mix", "feedback" })
            setPlain (source, id, tiny);
        const auto block = stateOf (source);
        ZuvokAudioProcessor target;
        target.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (plain (target, "width"), tiny);
        EXPECT_EQ (allValues (target), allValues (source)) << tiny;
    }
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
        xmlStateBlock ("<OTHER><PARAM id=\"mix\" value=\"1\"/></OTHER>"),
        xmlStateBlock ("<ZUVOKX><PARAM id=\"mix\" value=\"1\"/></ZUVOKX>"),
        xmlStateBlock ("not xml at all"),
        xmlStateBlock ("<ZUVOK><OTHER id=\"mix\" value=\"0.1\"/></ZUVOK>"),
        // The XML reader would loop for ever on a processing instruction followed by text.
        xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/><?pi?>text</ZUVOK>"),
        // Truncated and stray multi-byte sequences: the reader could run off the end of these.
        xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/>\xf1\xf1\xf1"),
        xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/>\xff\xff"),
        xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/><![CDATA[\xf0"),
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
        const auto block = xmlStateBlock (xml);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (plain (p, "mix"), 0.5f) << xml;
    }
}

TEST (PluginState, partialParamSetChangesOnlyWhatItNames)
{
    ZuvokAudioProcessor p;
    editAll (p);
    auto expected = allValues (p);

    const auto block = xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"-0.25\"/><PARAM id=\"nope\" value=\"7\"/></ZUVOK>");
    p.setStateInformation (block.getData(), (int) block.getSize());

    auto after = allValues (p);
    EXPECT_NEAR (after[6], -0.25f, 1e-6f);
    after[6] = expected[6] = 0.0f; // mix
    EXPECT_EQ (after, expected);
}

TEST (PluginState, valuesThatAreNotFiniteNumbersKeepTheCurrentValue)
{
    for (auto* bad : { "nan", "NaN", "inf", "-inf", "1e999", "1e4294967297", "1e-4294967297", "abc", "", "0x10", "1,5" })
    {
        ZuvokAudioProcessor p;
        editAll (p);
        const auto before = allValues (p);

        const auto xml = std::string ("<ZUVOK><PARAM id=\"mix\" value=\"") + bad + "\"/><PARAM id=\"speed\" value=\"" + bad
                         + "\"/><PARAM id=\"feedback\" value=\"0.25\"/></ZUVOK>";
        const auto block = xmlStateBlock (xml);
        p.setStateInformation (block.getData(), (int) block.getSize());

        auto after = allValues (p);
        EXPECT_NEAR (after[1], 0.25f, 1e-6f) << bad;
        after[1] = 0.0f;
        auto expected = before;
        expected[1] = 0.0f;
        EXPECT_EQ (after, expected) << "[" << bad << "]";
    }
}

namespace
{
std::string rootWithAttributes (size_t count)
{
    std::string xml = "<ZUVOK";
    for (size_t i = 0; i < count; ++i)
        xml += " a" + std::to_string (i) + "=\"1\"";
    return xml + "><PARAM id=\"mix\" value=\"1\"/></ZUVOK>";
}

std::string withChildren (int count)
{
    std::string xml = "<ZUVOK><PARAM id=\"mix\" value=\"1\"/>";
    for (int i = 0; i < count; ++i)
        xml += "<X/>";
    return xml + "</ZUVOK>";
}
} // namespace

// Documents beyond anything the plug-in writes are refused whole, before the XML reader sees them:
// nothing changes, not even what a later save writes. Each would otherwise set "mix" to 1.
TEST (PluginState, documentsBeyondTheBoundsChangeNothing)
{
    using namespace zuvok::xml;
    const std::string hugeValue (maxDocumentBytes, '7');

    juce::MemoryBlock lyingLength = xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/></ZUVOK>");
    const auto longLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) maxDocumentBytes + 1);
    lyingLength.copyFrom (&longLength, 4, 4); // the length field follows the magic

    const struct
    {
        const char* name;
        juce::MemoryBlock block;
    } cases[] = {
        { "30,000 levels deep (210 KB)", xmlStateBlock (zuvoktest::nestedStateXml (30000)) },
        { "one level deeper than the bound", xmlStateBlock (zuvoktest::nestedStateXml (maxDepth)) },
        { "an internal entity used 250 times", xmlStateBlock (zuvoktest::entityStateXml (250, 100 * 1024)) },
        { "a small entity", xmlStateBlock (zuvoktest::entityStateXml (1, 1)) },
        { "a DOCTYPE alone", xmlStateBlock ("<!DOCTYPE ZUVOK><ZUVOK><PARAM id=\"mix\" value=\"1\"/></ZUVOK>") },
        { "an external entity", xmlStateBlock ("<!DOCTYPE ZUVOK [<!ENTITY e SYSTEM \"/etc/passwd\">]><ZUVOK><PARAM id=\"mix\" value=\"1\" n=\"&e;\"/></ZUVOK>") },
        { "a duplicate value attribute", xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1\" value=\"-1\"/></ZUVOK>") },
        { "a duplicate id attribute", xmlStateBlock ("<ZUVOK><PARAM value=\"1\" id=\"mix\" id=\"speed\"/></ZUVOK>") },
        { "a duplicate root attribute", xmlStateBlock ("<ZUVOK a=\"1\" a=\"2\"><PARAM id=\"mix\" value=\"1\"/></ZUVOK>") },
        { "more root attributes than the bound", xmlStateBlock (rootWithAttributes (maxAttributes + 1)) },
        { "40,000 root attributes", xmlStateBlock (rootWithAttributes (40000)) },
        { "more elements than the bound", xmlStateBlock (withChildren (maxElements)) },
        { "200,000 unknown children", xmlStateBlock (withChildren (200000)) },
        { "an attribute as long as the bound", xmlStateBlock ("<ZUVOK big=\"" + hugeValue + "\"><PARAM id=\"mix\" value=\"1\"/></ZUVOK>") },
        { "a length field beyond the bound", lyingLength },
        { "an attribute without a value", xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1\" odd/></ZUVOK>") },
        { "an unterminated attribute value", xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1/></ZUVOK>") },
    };

    for (const auto& c : cases)
    {
        ZuvokAudioProcessor p;
        editAll (p);
        const auto values = allValues (p);
        const auto saved = stateOf (p);

        EXPECT_FALSE (p.restoreState (c.block.getData(), (int) c.block.getSize())) << c.name;
        EXPECT_EQ (allValues (p), values) << c.name;
        EXPECT_EQ (stateOf (p), saved) << c.name;
    }
}

// The bounds leave room: documents at them are taken, and root attributes ride along by design.
TEST (PluginState, documentsWithinTheBoundsAreTaken)
{
    using namespace zuvok::xml;
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        { "nested to the bound", zuvoktest::nestedStateXml (maxDepth - 1) },
        { "root attributes to the bound", rootWithAttributes (maxAttributes) },
        { "elements to the bound", withChildren (maxElements - 2) },
        { "comments, CDATA and single quotes",
          "<?xml version=\"1.0\"?><!-- <a><b> --><ZUVOK><![CDATA[<c>]]><PARAM id='mix' value = '1'/></ZUVOK>" },
    };

    for (const auto& c : cases)
    {
        ZuvokAudioProcessor p;
        const auto block = xmlStateBlock (c.xml);
        EXPECT_TRUE (p.restoreState (block.getData(), (int) block.getSize())) << c.name;
        EXPECT_EQ (plain (p, "mix"), 1.0f) << c.name;
    }

    // Root attributes ride along while the save they add to stays within the bounds; beyond that
    // the values are taken and the attributes left behind.
    for (const auto& [count, carried] : { std::pair { maxAttributes - 2, true }, std::pair { maxAttributes, false } })
    {
        ZuvokAudioProcessor p;
        const auto block = xmlStateBlock (rootWithAttributes (count));
        EXPECT_TRUE (p.restoreState (block.getData(), (int) block.getSize()));
        EXPECT_EQ (p.apvts.state.hasProperty ("a" + juce::String (count - 1)), carried) << count;
        EXPECT_EQ (plain (p, "mix"), 1.0f);
    }
}

// Whatever is taken is saved in a form that is taken again, with the same values, and saving does
// not grow what it carries: a reopened project or session must find what was closed.
TEST (PluginState, whatIsTakenSavesInAFormTakenAgain)
{
    using namespace zuvok::xml;
    const auto junkChildren = [] (int count, const std::string& child)
    {
        std::string xml = "<ZUVOK><PARAM id=\"feedback\" value=\"0.9\"/>";
        for (int i = 0; i < count; ++i)
            xml += child;
        return xml + "</ZUVOK>";
    };
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        { "255 root attributes, where a save adds two", rootWithAttributes (maxAttributes - 1) },
        { "505 unknown elements, where a save adds ten", withChildren (maxElements - 7) },
        { "50 KB of quotes in a single-quoted attribute",
          "<ZUVOK q='" + std::string (50 * 1024, '"') + "'><PARAM id=\"feedback\" value=\"0.9\"/></ZUVOK>" },
        { "one parameter named twice", "<ZUVOK><PARAM id=\"mix\" value=\"0.2\"/><PARAM id=\"mix\" value=\"0.9\"/></ZUVOK>" },
        { "every parameter named 50 times", junkChildren (50, "<PARAM id=\"mix\" value=\"0.3\"/><PARAM id=\"speed\" value=\"2\"/>") },
        { "junk with attributes", junkChildren (40, "<J a='1' b='2' c='3'><K/></J>") },
        { "parameters with attributes of their own", junkChildren (60, "<PARAM id=\"width\" value=\"0.5\" extra=\"x\"/>") },
    };

    for (const auto& c : cases)
    {
        ZuvokAudioProcessor first;
        const auto block = xmlStateBlock (c.xml);
        ASSERT_TRUE (first.restoreState (block.getData(), (int) block.getSize())) << c.name;
        const auto saved = stateOf (first);

        ZuvokAudioProcessor second;
        editAll (second);
        ASSERT_TRUE (second.restoreState (saved.getData(), (int) saved.getSize())) << c.name;
        EXPECT_EQ (allValues (second), allValues (first)) << c.name;
        EXPECT_EQ (stateOf (second), saved) << c.name << ": a second save differs from the first";

        // One PARAM per parameter and nothing else: duplicates and junk do not persist.
        const auto xml = first.getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumChildElements(), zuvok::numParameters) << c.name;
    }

    // The last of two values for one parameter counts, as it did.
    ZuvokAudioProcessor p;
    const auto twice = xmlStateBlock (cases[3].xml);
    p.restoreState (twice.getData(), (int) twice.getSize());
    EXPECT_NEAR (plain (p, "mix"), 0.9f, 1e-6f);
}

// A value outside its range is taken as the parameter takes it, and the saved state says what the
// parameter holds, also when the clamped value equals the current one and nothing moves.
TEST (PluginState, outOfRangeValuesAreSavedAsTheParameterHoldsThem)
{
    const struct
    {
        const char* id;
        float current;
        const char* restored;
        float held;
    } cases[] = {
        { "mix", 1.0f, "5", 1.0f },
        { "mix", -1.0f, "-1e30", -1.0f },
        { "range", 5.0f, "9", 5.0f },
        { "jam_mask", 63.0f, "100", 63.0f },
        { "infinite", 1.0f, "0.7", 1.0f },
        { "speed", 10.0f, "50", 10.0f },
        { "mix", 0.0f, "5", 1.0f },
    };

    for (const auto& c : cases)
    {
        ZuvokAudioProcessor p;
        setPlain (p, c.id, c.current);
        const auto block = xmlStateBlock (std::string ("<ZUVOK><PARAM id=\"") + c.id + "\" value=\"" + c.restored + "\"/></ZUVOK>");
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_NEAR (plain (p, c.id), c.held, 1e-5f) << c.id << " " << c.restored;

        const auto saved = stateOf (p);
        auto xml = p.getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_NEAR (xml->getChildByAttribute ("id", c.id)->getDoubleAttribute ("value"), c.held, 1e-5) << c.id << " " << c.restored;
    }
}
