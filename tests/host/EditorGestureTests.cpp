// The editor as a DAW shows it: real clicks on the plug-in's own window, seen through the VST3
// controller's begin-, perform- and end-edit calls.

#include "GestureLog.h"
#include "MessagePump.h"
#include "XInput.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zuvoktest;

namespace
{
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
        pumpMessages (2000); // the plug-in's own window is embedded and mapped asynchronously
        ASSERT_EQ (editor->getWidth(), 1280);
    }

    void TearDown() override
    {
        editor = nullptr;
        plugin = nullptr;
    }

    // Clicks the middle of range button i on screen, holding the given keys; then waits until
    // `settled` says the host has heard enough, or a few seconds have passed.
    void clickRangeButton (int i, const juce::StringArray& keys, const std::function<bool()>& settled)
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
        for (int waited = 0; ! settled() && waited < 5000; waited += 50)
            pumpMessages (50);
    }

    juce::String valueText (const char* id) { return findParameter (*plugin, id)->getCurrentValueAsText(); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (HostEditor, rangeButtonClicksReachTheHostAsCompleteGestures)
{
    GestureLog range (*findParameter (*plugin, "range"));
    GestureLog jam (*findParameter (*plugin, "jam_mask"));
    const std::vector<std::string> none;

    struct Step
    {
        const char* what;
        int button;
        juce::StringArray keys;
        std::vector<std::string> rangeEvents, jamEvents;
        const char* rangeText;
        const char* jamText;
    };
    const Step steps[] = {
        { "shift-click jams LONG in beside DOUBLE", 5, { "shift" }, none, oneGesture, "DOUBLE", "40" },
        { "a plain click selects MID alone", 1, {}, oneGesture, oneGesture, "FLANGE MID", "0" },
        { "a plain click on the button that is in sends nothing", 1, {}, none, none, "FLANGE MID", "0" },
    };
    for (const auto& step : steps)
    {
        clickRangeButton (step.button, step.keys, [&]
                          { return range.events.size() + jam.events.size() >= step.rangeEvents.size() + step.jamEvents.size(); });
        EXPECT_EQ (range.take(), step.rangeEvents) << step.what;
        EXPECT_EQ (jam.take(), step.jamEvents) << step.what;
        EXPECT_EQ (valueText ("range"), step.rangeText) << step.what;
        EXPECT_EQ (valueText ("jam_mask"), step.jamText) << step.what;
    }
}
