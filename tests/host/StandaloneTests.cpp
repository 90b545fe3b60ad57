// The standalone app on a machine like the build machine: no sound card and no JACK server. It must
// come up with its panel and say plainly that no audio device could be opened, and keep running;
// then it is driven as a user would, by real keys under a window manager, and what the screen
// shows and what the app saves are read back.

#include "PrivateDisplay.h"
#include "Processes.h"
#include "SettingsFiles.h"
#include "ScreenPixels.h"
#include "StateBlocks.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using namespace zuvoktest;

bool soundCardPresent()
{
    const juce::File cards ("/proc/asound/cards");
    return cards.existsAsFile() && ! cards.loadFileAsString().contains ("no soundcards");
}

// The id of the window on the screen with exactly this title, or empty. A window that exists but
// is not mapped is not there for a user, nor for this.
// xdotool also prints X errors among the ids when a window goes while it looks.
juce::String windowIdNamed (const juce::String& name)
{
    const auto lines = juce::StringArray::fromLines (runProgram ({ "xdotool", "search", "--onlyvisible", "--name", "^" + name + "$" }, 10).output);
    for (const auto& line : lines)
        if (line.trim().isNotEmpty() && line.trim().containsOnly ("0123456789"))
            return line.trim();
    return {};
}

bool windowNamed (const juce::String& name) { return windowIdNamed (name).isNotEmpty(); }

juce::String waitForWindow (const juce::String& name, int milliseconds = 20000)
{
    auto id = windowIdNamed (name);
    for (int waited = 0; waited < milliseconds && id.isEmpty(); waited += 100)
    {
        juce::Thread::sleep (100);
        id = windowIdNamed (name);
    }
    return id;
}

// Where the window manager has the window, on the screen.
juce::Rectangle<int> windowArea (const juce::String& window)
{
    const auto shell = runProgram ({ "xdotool", "getwindowgeometry", "--shell", window }, 10).output;
    const auto field = [&] (const char* name) { return shell.fromFirstOccurrenceOf (juce::String ("\n") + name + "=", false, false).getIntValue(); };
    return { field ("X"), field ("Y"), field ("WIDTH"), field ("HEIGHT") };
}

// Keys go to whichever window the X server gives them to, so each waits for this one to have it.
bool waitForXFocusOn (const juce::String& window, int milliseconds = 10000)
{
    for (int waited = 0; waited < milliseconds; waited += 100)
    {
        if (runProgram ({ "xdotool", "getwindowfocus", "-f" }, 10).output.trim() == window)
            return true;
        runProgram ({ "xdotool", "windowactivate", window }, 10);
        juce::Thread::sleep (100);
    }
    return false;
}

void pressKeys (const juce::String& keys)
{
    juce::StringArray command { "xdotool", "key", "--delay", "150" };
    command.addTokens (keys, false);
    runProgram (command, 20);
}

// The screen's pixels in the area once two looks a moment apart agree (a window that just closed
// may still be leaving its picture).
juce::Image steadyScreen (juce::Rectangle<int> area)
{
    auto now = screenPixels (area);
    for (int waited = 0; waited < 10000; waited += 300)
    {
        juce::Thread::sleep (300);
        auto next = screenPixels (area);
        const bool steady = pixelsThatDiffer (now, next) <= 20;
        now = next;
        if (steady)
            break;
    }
    return now;
}

// Whether what changed between the two pictures of the app's window is the focus ring coming to
// the preset box, at the right of the panel's top strip under the window's two bars, and not a
// light on the plate or a repaint left over from a window that closed.
bool ringOnThePresetBox (const juce::Image& before, const juce::Image& after)
{
    if (before.getBounds() != after.getBounds() || before.isNull())
        return false;
    juce::Rectangle<int> changed;
    int count = 0;
    for (int y = 0; y < after.getHeight(); ++y)
        for (int x = 0; x < after.getWidth(); ++x)
        {
            const auto p = before.getPixelAt (x, y), q = after.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > 8 || std::abs (p.getGreen() - q.getGreen()) > 8 || std::abs (p.getBlue() - q.getBlue()) > 8)
                changed = count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : changed.getUnion ({ x, y, 1, 1 });
        }
    const int barsAndStrip = (26 + 30) + after.getWidth() * 50 / 1280;
    return count > 100 && changed.getX() > after.getWidth() * 6 / 10 && changed.getBottom() <= barsAndStrip + 10;
}

// Presses the key on the window until it has gone. While an app starts, the window manager may
// hand the focus back to the main window between the check and the key, and a key a modal box's
// blocked owner gets is dropped, so a key that did nothing is pressed again, as a user would.
bool closeWithKey (const juce::String& window, const juce::String& title, const char* key)
{
    for (int attempt = 0; attempt < 3 && windowNamed (title); ++attempt)
    {
        if (! waitForXFocusOn (window))
            continue;
        juce::Thread::sleep (300);
        pressKeys (key);
        for (int waited = 0; waited < 8000 && windowNamed (title); waited += 100)
            juce::Thread::sleep (100);
    }
    return ! windowNamed (title);
}

// The app in a home and on a display of its own, started through a shell that leaves its process
// ID so that it can be asked to quit as a terminal's Ctrl-C would.
struct RunningApp
{
    // `prepare` may put something at the settings file's place before the app starts.
    explicit RunningApp (const std::function<bool (const juce::File& settings)>& prepare = {}, DisplayScreen screen = {})
        : display (screen)
    {
        EXPECT_TRUE (display.ready) << "no private display with a window manager";
        settings.getParentDirectory().createDirectory();
        if (prepare != nullptr)
            prepared = prepare (settings);
        process.start (juce::StringArray { "sh", "-c", "echo $$ > \"$0\"; exec env -u XDG_CONFIG_HOME HOME=\"$1\" JACK_DEFAULT_SERVER=zuvok-test-no-server \"$2\"",
                                       pidFile.getFullPathName(), home.getFile().getFullPathName(), ZUVOK_STANDALONE_PATH },
                   0);
    }

    ~RunningApp()
    {
        process.kill();
        home.getFile().deleteRecursively();
    }

    // The panel's window, with the keys on its first control (the preset box), once the no-audio
    // message a machine without a sound card shows at the start has been closed with Return; empty
    // when any of it did not come, with the reason in whyNotReady.
    juce::String panelReadyForKeys()
    {
        const auto fail = [this] (const char* why) { whyNotReady = why; return juce::String(); };
        const auto panel = waitForWindow ("ZUVOK");
        if (panel.isEmpty())
            return fail ("no panel window");
        if (! soundCardPresent())
        {
            const auto message = waitForWindow ("ZUVOK: no audio device");
            if (message.isEmpty())
                return fail ("no message saying there is no audio device");
            if (! closeWithKey (message, "ZUVOK: no audio device", "Return"))
                return fail ("Return did not close the message");
        }
        if (! waitForXFocusOn (panel))
        {
            const auto focused = runProgram ({ "xdotool", "getwindowfocus", "-f", "getwindowname" }, 10).output.trim();
            whyNotReady = "the panel (" + panel + ") never had the keyboard; \"" + focused + "\" had it; the screen is in "
                          + savedForLooking ({ { "screen", screenPixels (windowArea (panel).expanded (300)) } });
            return {};
        }

        // The first Tab puts the keys on the preset box, and its ring shows that the panel takes
        // keys: a Tab a busy app dropped while it was still catching up is pressed again.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            juce::Thread::sleep (500);
            settle();
            const auto before = steadyScreen (windowArea (panel));
            pressKeys ("Tab");
            juce::Thread::sleep (300);
            settle();
            if (ringOnThePresetBox (before, screenPixels (windowArea (panel))))
                return panel;
        }
        return fail ("a Tab never showed the ring on the panel");
    }

    // Waits until the app's message thread has caught up with what it was sent: asleep in several
    // looks in a row. A thread a busy machine keeps waiting for the processor shows as running.
    void settle() const
    {
        const auto pid = pidFile.loadFileAsString().trim();
        const juce::File stat ("/proc/" + pid + "/task/" + pid + "/stat");
        for (int waited = 0, asleep = 0; waited < 20000 && asleep < 6; waited += 50)
        {
            const auto state = stat.loadFileAsString().fromLastOccurrenceOf (")", false, false).trim().substring (0, 1);
            asleep = state == "S" ? asleep + 1 : 0;
            juce::Thread::sleep (50);
        }
    }

    // Each key once the app has caught up with the one before: a busy machine can otherwise hand
    // it keys faster than it takes them in.
    void press (const juce::String& keys) const
    {
        for (const auto& key : juce::StringArray::fromTokens (keys, false))
        {
            pressKeys (key);
            settle();
        }
    }

    bool quitWithCtrlC()
    {
        ::kill ((pid_t) pidFile.loadFileAsString().trim().getIntValue(), SIGINT);
        return process.waitForProcessToFinish (10000);
    }

    // The parameters in the effect's state as the app saved it.
    std::map<juce::String, double> savedParameters() const
    {
        juce::String state;
        if (const auto saved = juce::parseXML (settings))
            for (auto* value : saved->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == "filterState")
                    state = value->getStringAttribute ("val");
        return parametersInStateText (state);
    }

    juce::String whyNotReady; // what panelReadyForKeys() waited for in vain

    const PrivateDisplay display; // first made, last gone
    const juce::TemporaryFile home { "zuvok-app-home" };
    const juce::File settings = home.getFile().getChildFile (".config/ZUVOK.settings");
    const juce::File pidFile = home.getFile().getChildFile ("app.pid");
    bool prepared = true;
    juce::ChildProcess process;
};
} // namespace

TEST (StandaloneApp, startsWithoutASoundCardShowsThePanelAndSaysWhy)
{
    RunningApp app;
    bool panel = false, message = false;
    for (int waited = 0; waited < 20000 && ! (panel && message); waited += 250)
    {
        juce::Thread::sleep (250);
        ASSERT_TRUE (app.process.isRunning()) << "the app ended: " << app.process.readAllProcessOutput();
        panel = panel || windowNamed ("ZUVOK");
        message = message || windowNamed ("ZUVOK: no audio device");
    }
    EXPECT_TRUE (panel) << "no window titled ZUVOK";
    if (! soundCardPresent())
        EXPECT_TRUE (message) << "no message about the missing audio device";

    juce::Thread::sleep (1000);
    EXPECT_TRUE (app.process.isRunning()) << "the app ended after showing its window";
}

// A settings file that aborted, crashed, blocked or stalled the app on every start (it was never
// rewritten): the app now comes up with its panel, says what it did, and the file is kept aside.
TEST (StandaloneApp, startsWithEveryBadSettingsFileAndSaysSo)
{
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        bool keptAside;
    } cases[] = {
        { "a state count of -1", [] (const juce::File& f) { return f.replaceWithText (settingsWithStateCount ("-1")); }, true },
        { "a state count of 4294967295", [] (const juce::File& f) { return f.replaceWithText (settingsWithStateCount ("4294967295")); }, true },
        { "30,000 levels deep", [] (const juce::File& f) { return f.replaceWithText (settingsNested (30000)); }, true },
        { "50,000 values", [] (const juce::File& f) { return f.replaceWithText (settingsWithValues (50000)); }, true },
        { "a FIFO", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }, true },
        { "a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, false },
    };

    for (const auto& c : cases)
    {
        RunningApp app (c.make);
        ASSERT_TRUE (app.prepared) << c.name;
        bool panel = false, message = false;
        for (int waited = 0; waited < 20000 && ! (panel && message); waited += 250)
        {
            juce::Thread::sleep (250);
            ASSERT_TRUE (app.process.isRunning()) << c.name << ": the app ended: " << app.process.readAllProcessOutput();
            panel = panel || windowNamed ("ZUVOK");
            message = message || windowNamed ("ZUVOK: settings");
        }
        EXPECT_TRUE (panel) << c.name << ": no window titled ZUVOK";
        EXPECT_TRUE (message) << c.name << ": no message about the settings";
        app.process.kill();
        app.process.waitForProcessToFinish (5000);

        const auto aside = app.settings.getSiblingFile ("ZUVOK.settings.bad");
        EXPECT_EQ (aside.exists() || aside.isSymbolicLink(), c.keptAside) << c.name;
        if (! c.keptAside)
            EXPECT_TRUE (app.settings.isDirectory()) << c.name;
    }
}


// The panel's size is kept across starts, like the window's place, and an edited size goes through
// the panel's own limits.
TEST (StandaloneApp, keepsThePanelSizeAndTheStateAcrossStartsAlsoAfterCtrlC)
{
    const struct
    {
        const char* saved;
        int expectedEditorWidth;
    } cases[] = {
        { "1920", 1920 },
        { "99999", 2560 }, // the panel's largest size
    };
    for (const auto& c : cases)
    {
        RunningApp app ([&] (const juce::File& f) { return f.replaceWithText (settingsWith (settingsValue ("editorWidth", c.saved) + settingsValue ("editorHeight", "342"))); });
        ASSERT_TRUE (app.prepared);
        int width = -1;
        for (int waited = 0; waited < 20000 && width < c.expectedEditorWidth; waited += 250)
        {
            juce::Thread::sleep (250);
            if (const auto window = windowIdNamed ("ZUVOK"); window.isNotEmpty())
                width = windowArea (window).getWidth();
        }
        EXPECT_GE (width, c.expectedEditorWidth) << c.saved;
        EXPECT_LT (width, c.expectedEditorWidth + 40) << c.saved;

        // Quitting, by Ctrl-C too, writes the size the panel has, and the effect's state.
        ASSERT_TRUE (app.quitWithCtrlC());
        const auto saved = app.settings.loadFileAsString();
        EXPECT_TRUE (saved.contains ("name=\"editorWidth\" val=\"" + juce::String (c.expectedEditorWidth) + "\"")) << saved;
        EXPECT_FALSE (app.savedParameters().empty()) << saved;
    }
}

// A settings file kept as a link to the user's dotfiles is written through when the app saves:
// the link stays a link and its target holds what the app kept (JUCE used to replace the link with
// a plain file and leave the target stale).
TEST (StandaloneApp, writesThroughTheUsersLinkToItsSettings)
{
    juce::File target;
    RunningApp app ([&] (const juce::File& f)
    {
        target = f.getParentDirectory().getSiblingFile ("dotfiles").getChildFile ("ZUVOK.settings");
        return target.getParentDirectory().createDirectory()
               && target.replaceWithText (settingsWith (settingsValue ("editorWidth", "1920") + settingsValue ("editorHeight", "342")))
               && symlink ("../dotfiles/ZUVOK.settings", f.getFullPathName().toRawUTF8()) == 0;
    });
    ASSERT_TRUE (app.prepared);
    ASSERT_TRUE (waitForWindow ("ZUVOK").isNotEmpty());
    ASSERT_TRUE (app.quitWithCtrlC());

    EXPECT_TRUE (app.settings.isSymbolicLink());
    const auto saved = target.loadFileAsString();
    EXPECT_TRUE (saved.contains ("name=\"editorWidth\" val=\"1920\"")) << saved;
    EXPECT_TRUE (saved.contains ("name=\"filterState\"")) << saved;
}

// From a fresh start, with no pointer at all: the no-audio message goes with Return, then Tab
// reaches the controls and keys move them; what they set is what the app keeps when it quits.
TEST (StandaloneApp, isPlayedByTheKeyboardAlone)
{
    RunningApp app;
    ASSERT_TRUE (app.panelReadyForKeys().isNotEmpty()) << app.whyNotReady;

    // The keys are on the preset box; SAVE comes next, then INPUT, FEEDBACK and the range buttons.
    for (const auto* keys : { "Tab Tab End", "Tab Up Up Up", "Tab space" })
        app.press (keys);
    juce::Thread::sleep (500);
    app.settle();

    ASSERT_TRUE (app.quitWithCtrlC());
    const auto values = app.savedParameters();
    ASSERT_FALSE (values.empty()) << app.settings.loadFileAsString();
    EXPECT_EQ (values.at ("input"), 25.0) << "End on INPUT";
    EXPECT_NEAR (values.at ("feedback"), 0.03, 1.0e-4) << "three small steps up on FEEDBACK";
    EXPECT_EQ (values.at ("range"), 0.0) << "Space on HI";
}

// A dialog or message box closed by a key, the pointer never moving: the screen shows the panel
// again where it was at once, not its picture until the pointer passes over it.
TEST (StandaloneApp, closingADialogShowsThePanelBeneathItAtOnce)
{
    const struct
    {
        const char* name;
        const char* opening; // keys on a focused SAVE
        const char* title;
        const char* closing;
    } cases[] = {
        { "the SAVE dialog", "space", "SAVE PRESET", "Escape" },
        { "a message box", "space d e f a u l t Return", "PRESET NOT SAVED", "Return" }, // a factory name is refused
    };

    RunningApp app;
    const auto panel = app.panelReadyForKeys();
    ASSERT_TRUE (panel.isNotEmpty()) << app.whyNotReady;
    app.press ("Tab"); // SAVE, which has the focus again after each case

    for (const auto& c : cases)
    {
        ASSERT_TRUE (waitForXFocusOn (panel)) << c.name;
        juce::Thread::sleep (500);
        const auto before = screenPixels (windowArea (panel));

        // The SAVE dialog takes keys once it has the focus.
        const auto keys = juce::StringArray::fromTokens (c.opening, false);
        app.press (keys[0]);
        if (keys.size() > 1)
        {
            const auto dialog = waitForWindow ("SAVE PRESET", 10000);
            ASSERT_TRUE (dialog.isNotEmpty()) << c.name << ": Space on SAVE opened no dialog; the screen is in "
                                              << savedForLooking ({ { "before", before }, { "then", screenPixels (windowArea (panel)) } });
            ASSERT_TRUE (waitForXFocusOn (dialog)) << c.name;
            juce::Thread::sleep (500);
            app.press (keys.joinIntoString (" ", 1));
        }
        const auto shown = waitForWindow (c.title, 10000);
        ASSERT_TRUE (shown.isNotEmpty()) << c.name << ": no window titled " << c.title;
        ASSERT_TRUE (waitForXFocusOn (shown)) << c.name;
        juce::Thread::sleep (500);
        const auto covered = windowArea (shown).getIntersection (windowArea (panel)) - windowArea (panel).getPosition();
        ASSERT_FALSE (covered.isEmpty()) << c.name << " is not over the panel";
        const auto open = screenPixels (windowArea (panel));
        EXPECT_GT (pixelsThatDiffer (before.getClippedImage (covered), open.getClippedImage (covered)), covered.getWidth() * covered.getHeight() / 2)
            << c.name << " was not seen on the screen";

        ASSERT_TRUE (closeWithKey (shown, c.title, c.closing)) << c.closing << " did not close " << c.name;
        juce::Thread::sleep (300);
        const auto after = screenPixels (windowArea (panel));

        // The panel's live indicators may have moved meanwhile (a few dozen pixels); a picture left
        // behind covers most of the area.
        const auto differing = pixelsThatDiffer (before.getClippedImage (covered), after.getClippedImage (covered));
        EXPECT_LT (differing, covered.getWidth() * covered.getHeight() / 100)
            << c.name << ": " << differing << " of " << covered.getWidth() * covered.getHeight() << " pixels where it was; the screens are in "
            << savedForLooking ({ { "before", before }, { "open", open }, { "after", after } });
    }
}

// On a 1920 x 1080 screen, at the desktop's scale 2 (960 x 540 units) as at scale 1, the window
// opens whole on the screen, first start or restored: the panel at the size it had if that fits,
// else at the largest that does. The window had opened 2576 pixels wide at x = -322.
TEST (StandaloneApp, opensWholeOnTheScreenAtTheLargestPanelThatFits)
{
    const struct
    {
        const char* name;
        int scale;
        const char* savedWidth; // nullptr: a first start
        const char* savedX;
        int expectedPanelWidth; // in the screen's pixels
    } cases[] = {
        { "scale 2, first start", 2, nullptr, nullptr, 1920 },
        { "scale 2, a restored 2560-unit panel far to the left", 2, "2560", "-700", 1920 },
        { "scale 1, first start", 1, nullptr, nullptr, 1280 },
        { "scale 1, a restored 2560-unit panel", 1, "2560", "300", 1920 },
        { "scale 1, a restored 1600-unit panel far to the right", 1, "1600", "1500", 1600 },
    };
    const juce::Rectangle<int> screen (0, 0, 1920, 1080);
    for (const auto& c : cases)
    {
        RunningApp app (
            [&] (const juce::File& f)
            {
                if (c.savedWidth == nullptr)
                    return true;
                const auto height = juce::String (juce::String (c.savedWidth).getIntValue() * 228 / 1280);
                return f.replaceWithText (settingsWith (settingsValue ("editorWidth", c.savedWidth) + settingsValue ("editorHeight", height.toStdString())
                                                        + settingsValue ("windowX", c.savedX) + settingsValue ("windowY", "100")));
            },
            { screen.getWidth(), screen.getHeight(), c.scale });
        ASSERT_TRUE (app.prepared) << c.name;
        const auto window = waitForWindow ("ZUVOK");
        ASSERT_TRUE (window.isNotEmpty()) << c.name;
        // Where the window manager has placed it, once it stays there.
        auto area = windowArea (window);
        for (int waited = 0; waited < 10000; waited += 500)
        {
            juce::Thread::sleep (500);
            const auto now = windowArea (window);
            if (now == area)
                break;
            area = now;
        }
        const auto looked = savedForLooking ({ { "screen", screenPixels (screen) } });
        EXPECT_TRUE (screen.contains (area)) << c.name << ": the window is at " << area.toString() << "; the screen is in " << looked;
        // The window is the panel and, above it, JUCE's title bar and the bar saying the input is muted.
        EXPECT_EQ (area.getWidth(), c.expectedPanelWidth) << c.name << "; the screen is in " << looked;
        EXPECT_EQ (area.getHeight(), c.expectedPanelWidth * 228 / 1280 + (26 + 30) * c.scale) << c.name;

        // So does the message a machine without a sound card shows over it.
        if (! soundCardPresent())
        {
            const auto message = waitForWindow ("ZUVOK: no audio device");
            ASSERT_TRUE (message.isNotEmpty()) << c.name;
            EXPECT_TRUE (screen.contains (windowArea (message))) << c.name << ": the message is at " << windowArea (message).toString();
        }
    }
}

// Options and Settings... of the window come after the panel's controls in the Tab round, so the
// audio settings are reached with no pointer at all.
TEST (StandaloneApp, reachesTheAudioSettingsFromTheKeyboard)
{
    // The keys after Return on Options go to its menu, once a busy machine has put it up.
    const struct
    {
        const char* name;
        const char* keys;
        const char* inTheMenu;
        const char* then = nullptr; // once the menu has done its work
    } cases[] = {
        { "Settings..., last in the round", "shift+Tab Return", nullptr },
        { "Options, before it, then its first item", "shift+Tab shift+Tab Return", "Down Return" },
        { "Tab round the panel's sixteen controls to Options", "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return", "Down Return" },
        // The panel is made anew; the window's buttons stay in the round with it.
        { "Options > Reset to default state, then from Options back into the panel and on to Settings...", "shift+Tab shift+Tab Return", "Down Down Down Down Return", "shift+Tab Tab Tab Return" },
    };
    for (const auto& c : cases)
    {
        RunningApp app;
        const auto panel = app.panelReadyForKeys();
        ASSERT_TRUE (panel.isNotEmpty()) << c.name << ": " << app.whyNotReady;
        app.press (c.keys);
        if (c.inTheMenu != nullptr)
        {
            juce::Thread::sleep (2000);
            app.settle();
            app.press (c.inTheMenu);
        }
        if (c.then != nullptr)
        {
            juce::Thread::sleep (2000);
            app.settle();
            app.press (c.then);
        }
        const auto dialog = waitForWindow ("Audio/MIDI Settings", 10000);
        EXPECT_TRUE (dialog.isNotEmpty()) << c.name << ": no audio settings; the screen is in "
                                          << savedForLooking ({ { "screen", screenPixels (windowArea (panel).expanded (200)) } });
    }
}
