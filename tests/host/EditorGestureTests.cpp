// The editor as a DAW shows it: real clicks on the plug-in's own window, seen through the VST3
// controller's begin-, perform- and end-edit calls.

#include "MessagePump.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zuvoktest;

namespace
{
// What the plug-in's controller reported for one parameter, in order.
struct EditLog : juce::AudioProcessorParameter::Listener
{
    explicit EditLog (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~EditLog() override { param.removeListener (this); }

    void parameterValueChanged (int, float) override { events.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& param;
    std::vector<std::string> events;
};

// Drives the X pointer and keyboard of the test display.
bool xdotool (const juce::StringArray& args)
{
    juce::ChildProcess process;
    juce::StringArray command ("xdotool");
    command.addArray (args);
    if (! process.start (command))
        return false;
    for (int waited = 0; process.isRunning() && waited < 5000; waited += 20)
        pumpMessages (20);
    return process.getExitCode() == 0;
}

class HostEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = loadZuvok();
        ASSERT_NE (plugin, nullptr);
        setPlain (*plugin, "range", 3.0);
        setPlain (*plugin, "jam_mask", 0.0);

        editor.reset (plugin->createEditor());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (1500);
        ASSERT_EQ (editor->getWidth(), 1280);
    }

    void TearDown() override
    {
        editor = nullptr;
        plugin = nullptr;
    }

    // Clicks the middle of range button i on screen, holding the given keys.
    void clickRangeButton (int i, const juce::StringArray& keys = {})
    {
        const auto target = editor->getScreenPosition() + juce::Point<int> (456 + 38 * i + 17, 131 + 15);
        ASSERT_TRUE (xdotool ({ "mousemove", "--sync", juce::String (target.x), juce::String (target.y) }));
        pumpMessages (200);

        juce::StringArray click;
        for (const auto& k : keys)
            click.addArray ({ "keydown", k });
        click.addArray ({ "click", "1" });
        for (const auto& k : keys)
            click.addArray ({ "keyup", k });
        ASSERT_TRUE (xdotool (click));
        pumpMessages (600);
    }

    juce::String valueText (const char* id) { return findParameter (*plugin, id)->getCurrentValueAsText(); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (HostEditor, rangeButtonClicksReachTheHostAsCompleteGestures)
{
    EditLog range (*findParameter (*plugin, "range"));
    EditLog jam (*findParameter (*plugin, "jam_mask"));
    const std::vector<std::string> none, oneGesture { "begin", "value", "end" };

    // Shift-click jams LONG in beside DOUBLE: only the mask is written.
    clickRangeButton (5, { "shift" });
    EXPECT_EQ (range.events, none);
    EXPECT_EQ (jam.events, oneGesture);
    EXPECT_EQ (valueText ("jam_mask"), "40");

    // A plain click on MID selects it alone: "range", then the mask back to 0.
    range.events.clear();
    jam.events.clear();
    clickRangeButton (1);
    EXPECT_EQ (range.events, oneGesture);
    EXPECT_EQ (jam.events, oneGesture);
    EXPECT_EQ (valueText ("range"), "FLANGE MID");
    EXPECT_EQ (valueText ("jam_mask"), "0");

    // Clicking the button that is already in sends nothing at all.
    range.events.clear();
    jam.events.clear();
    clickRangeButton (1);
    EXPECT_EQ (range.events, none);
    EXPECT_EQ (jam.events, none);
}
