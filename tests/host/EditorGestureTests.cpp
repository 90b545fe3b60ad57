// The editor as a DAW shows it: real clicks and keys on the plug-in's own window, seen through the
// VST3 controller's begin-, perform- and end-edit calls.

#include "GestureLog.h"
#include "MessagePump.h"
#include "XInput.h"
#include "StateBlocks.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace zuvoktest;

namespace
{
// The plug-in's editor in a window of its own on the test's display, as a DAW opens it.
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditor());
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (2000); // the plug-in's own window is embedded and mapped asynchronously
    }
    return editor;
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

        editor = openEditor (*plugin);
        ASSERT_NE (editor, nullptr);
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

// Keys typed on the panel, as the X server delivers them: Tab to a control, then its keys. Each key
// that changes a value reaches the host as one complete gesture; Tab alone sends nothing.
TEST_F (HostEditor, keysReachTheHostAsCompleteGestures)
{
    setPlain (*plugin, "feedback", 0.5);
    std::map<std::string, std::unique_ptr<GestureLog>> logs;
    for (const auto* id : { "input", "feedback", "range", "jam_mask", "infinite", "sim_stereo" })
        logs[id] = std::make_unique<GestureLog> (*findParameter (*plugin, id));

    // A click on the maker's badge (no control) has the server give the plug-in's window, inside
    // the host's, the focus; keys typed before it has would go elsewhere. A window manager busy
    // with the windows of an earlier case may take a click or two.
    const auto badge = editor->getScreenPosition() + juce::Point<int> (77, 141);
    ASSERT_TRUE (xdotool ({ "mousemove", "--sync", juce::String (badge.x), juce::String (badge.y) }));
    bool focused = false;
    for (int click = 0; click < 3 && ! focused; ++click)
    {
        ASSERT_TRUE (xdotool ({ "click", "1" }));
        focused = pumpMessagesUntil ([this] { return hasXFocusWithin (*editor); }, 2000);
    }
    ASSERT_TRUE (focused);

    struct Expected
    {
        const char* id;
        std::vector<std::string> events;
        const char* text;
    };
    struct Step
    {
        const char* what;
        juce::StringArray keys;
        std::vector<Expected> expected;
    };
    const std::vector<std::string> none;
    const Step steps[] = {
        { "Tab to INPUT LEVEL, Up", { "Tab", "Tab", "Tab", "Up" }, { { "input", oneGesture, "0.5 dB" } } },
        { "Page Down", { "Next" }, { { "input", oneGesture, "-5.5 dB" } } },
        { "Return, a typed value, Return", { "Return", "minus", "3", "Return" }, { { "input", oneGesture, "-3.0 dB" } } },
        { "Return, nonsense, Return, Escape", { "Return", "x", "Return", "Escape", "End" }, { { "input", oneGesture, "25.0 dB" } } },
        { "Tab to FEEDBACK, Delete", { "Tab", "Delete" }, { { "feedback", oneGesture, "0 %" } } },
        { "Tab to HI, Shift-Space", { "Tab", "shift+space" }, { { "range", none, "DOUBLE" }, { "jam_mask", oneGesture, "9" } } },
        { "Tab to MID, Space", { "Tab", "space" }, { { "range", oneGesture, "FLANGE MID" }, { "jam_mask", oneGesture, "0" } } },
        { "Tab to INFINITE REPEAT, Space", { "Tab", "Tab", "Tab", "Tab", "Tab", "space" }, { { "infinite", oneGesture, "On" } } },
        { "Tab to the output switch, Return", { "Tab", "Tab", "Tab", "Tab", "Return" }, { { "sim_stereo", oneGesture, "Off" } } },
    };
    for (const auto& step : steps)
    {
        ASSERT_TRUE (hasXFocusWithin (*editor)) << step.what; // the keys go where the focus is
        juce::StringArray args ({ "key", "--delay", "40" });
        args.addArray (step.keys);
        ASSERT_TRUE (xdotool (args)) << step.what;
        EXPECT_TRUE (pumpMessagesUntil ([&]
                                        {
                                            for (const auto& e : step.expected)
                                                if (logs[e.id]->events.size() < e.events.size())
                                                    return false;
                                            return true;
                                        },
                                        5000))
            << step.what;
        pumpMessages (200); // nothing more follows

        for (const auto& e : step.expected)
        {
            EXPECT_EQ (logs[e.id]->take(), e.events) << step.what << ": " << e.id;
            EXPECT_EQ (valueText (e.id), e.text) << step.what << ": " << e.id;
        }
        for (auto& [id, log] : logs)
            EXPECT_TRUE (log->take().empty()) << step.what << ": " << id;
    }
}

// The LV2 panel changes the plug-in itself (it talks to it directly), so a host heard nothing of a
// click and showed its own stale values: Ardour's generic controls and lanes read 0. Each value the
// plug-in changed now goes to the host through its control port: after a click on LONG in the
// panel, the host holds for every parameter what the plug-in holds (DELAY RANGE at ECHO LONG).
TEST (HostEditorLv2, aPanelClickReachesTheHostsControlPorts)
{
    auto plugin = loadZuvok (HostFormat::lv2);
    ASSERT_NE (plugin, nullptr);
    auto editor = openEditor (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), 1280);

    const auto hostPlain = [&] (const zuvok::ParameterInfo& info)
    {
        return info.min + (double) findParameter (*plugin, info.id)->getValue() * (info.max - info.min);
    };
    const auto& range = *zuvok::findParameterInfo ("range");
    ASSERT_NEAR (hostPlain (range), 3.0, 1e-4);

    const auto target = editor->getScreenPosition() + juce::Point<int> (456 + 38 * 5 + 17, 131 + 15);
    ASSERT_TRUE (xdotool ({ "mousemove", "--sync", juce::String (target.x), juce::String (target.y) }));
    pumpMessages (200);
    ASSERT_TRUE (xdotool ({ "click", "1" }));
    // JUCE's LV2 host, like many, takes what a panel writes to a port with its next cycle.
    juce::AudioBuffer<float> silence (2, 512);
    juce::MidiBuffer midi;
    for (int waited = 0; std::abs (hostPlain (range) - 5.0) > 1e-4 && waited < 5000; waited += 50)
    {
        pumpMessages (50);
        silence.clear();
        plugin->processBlock (silence, midi);
    }

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto own = parametersInLv2State (state);
    ASSERT_EQ (own.size(), (size_t) zuvok::numParameters);
    EXPECT_EQ (own.at ("range"), 5.0);
    for (const auto& info : zuvok::parameterTable)
        EXPECT_NEAR (hostPlain (info), own.at (info.id), 1e-4 * (info.max - info.min)) << info.id;
    editor = nullptr;
}
