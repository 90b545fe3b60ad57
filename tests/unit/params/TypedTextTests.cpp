// The values' texts read back: what the panel and hosts show for a continuous parameter can be
// typed in again, and a text that is no value leaves the parameter where it is.

#include "plugin/ParameterLayout.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* continuousIds[] = { "input", "feedback", "factor", "width", "speed", "mix" };

juce::RangedAudioParameter& parameter (ZuvokAudioProcessor& p, const char* id) { return *p.apvts.getParameter (id); }
} // namespace

// Every text a parameter shows, across its whole travel, reads back to a value that shows the same.
TEST (TypedTexts, everyShownTextReadsBackToItself)
{
    ZuvokAudioProcessor p;
    for (const auto* id : continuousIds)
    {
        auto& param = parameter (p, id);
        for (int i = 0; i <= 400; ++i)
        {
            const auto shown = param.getText ((float) i / 400.0f, 0);
            const auto read = param.getValueForText (shown);
            EXPECT_EQ (param.getText (read, 0), shown) << id << " at " << i << "/400";
        }
    }
}

// A bare number is read in the unit the knob's text shows: percent for the percent texts.
TEST (TypedTexts, bareNumbersAreInTheUnitsTheTextsShow)
{
    struct Case
    {
        const char* id;
        const char* text;
        float plain;
    };
    const Case cases[] = {
        { "input", "-12.5", -12.5f }, { "feedback", "-25", -0.25f }, { "feedback", "0.5", 0.005f },
        { "factor", "0.5", 0.5f },    { "width", "35", 0.35f },      { "speed", "3", 3.0f },
        { "mix", "75", 0.75f },       { "mix", "-100", -1.0f },
    };
    ZuvokAudioProcessor p;
    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        EXPECT_NEAR (param.convertFrom0to1 (param.getValueForText (c.text)), c.plain, 1.0e-4f) << c.id << " \"" << c.text << "\"";
    }
}

// A host has no way to be told a text is refused; the parameter keeps its value, also for a number
// beyond its ends.
TEST (TypedTexts, aTextThatIsNoValueLeavesTheParameterWhereItIs)
{
    ZuvokAudioProcessor p;
    for (const auto* id : continuousIds)
    {
        auto& param = parameter (p, id);
        param.setValueNotifyingHost (0.3f);
        for (const auto* text : { "", "loud", "nan", "inf", "1e3", "0x1p3", "- 3", "1.2.3", "1000", "-1000", "1000 %", "x 1000", "1e30" })
        {
            EXPECT_FLOAT_EQ (param.getValueForText (text), param.getValue()) << id << " \"" << text << "\"";
            EXPECT_FALSE (dynamic_cast<zuvok::TypedParameter&> (param).normalisedForText (text).has_value()) << id << " \"" << text << "\"";
        }
    }
}
