// The LV2 bundle as lilv's own tools (Debian's lilv-utils) see it, from the build tree only.

#include "PrivateDisplay.h"
#include "Processes.h"
#include "ScreenPixels.h"
#include "StateBlocks.h"
#include "ZuvokHost.h"

#include "state/FactoryPresets.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <signal.h>

using namespace zuvoktest;

namespace
{
ProgramRun lilvTool (const juce::StringArray& arguments)
{
    juce::StringArray command { "env", "LV2_PATH=" + bundle (HostFormat::lv2).getParentDirectory().getFullPathName() };
    command.addArray (arguments);
    return runProgram (command, 30);
}
} // namespace

TEST (Lv2Tools, theBuildTreeHoldsExactlyTheOnePlugin)
{
    const auto run = lilvTool ({ "lv2ls" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output.trim(), ZUVOK_LV2_URI);
}

TEST (Lv2Tools, lv2infoDescribesThePluginItsPortsItsPanelAndItsPresets)
{
    const auto run = lilvTool ({ "lv2info", ZUVOK_LV2_URI });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const char* expected[] = {
        "Name:              ZUVOK",
        "Author:            PLIMO Audio Research",
        "Class:             Plugin",
        "https://plimo.audio/plugins/zuvok:UI",
        "http://lv2plug.in/ns/extensions/ui#X11UI",
        "Extension Data:    http://lv2plug.in/ns/ext/state#interface",
        "Name:        Audio In 1",
        "Name:        Audio In 2",
        "Name:        Audio Out 1",
        "Name:        Audio Out 2",
    };
    for (const auto* line : expected)
        EXPECT_TRUE (run.output.contains (line)) << line << "\n" << run.output;

    // The factory presets, and not JUCE's "Default" program, which restores nothing. lilv lists
    // them in an order that depends on what else the machine has installed.
    const auto presets = run.output.fromFirstOccurrenceOf ("Presets: \n", false, false);
    juce::StringArray listed;
    for (const auto& line : juce::StringArray::fromLines (presets))
    {
        if (! line.startsWith ("\t         "))
            break;
        listed.add (line.trim());
    }
    listed.sort (false);
    EXPECT_EQ (listed, juce::StringArray ({ "ALL BUTTONS IN", "DEFAULT", "NO BUTTONS LIMITER" })) << run.output;

    // No maker e-mail or website is published, rather than the description file's own address.
    EXPECT_FALSE (run.output.contains ("Author Email")) << run.output;
    EXPECT_FALSE (run.output.contains ("Author Homepage")) << run.output;
}

// The LV2 project's own validator (lv2_validate, from lv2-dev) checks every file of the bundle
// against the LV2 schemas: a fault there is a fault some host may trip over.
TEST (Lv2Tools, lv2ValidateFindsNoErrorsAndNoWarnings)
{
    juce::StringArray command { "lv2_validate" };
    for (const auto& file : bundle (HostFormat::lv2).findChildFiles (juce::File::findFiles, false, "*.ttl"))
        command.add (file.getFullPathName());
    ASSERT_GE (command.size(), 4) << "manifest, description, panel and presets";

    const auto run = runProgram (command, 120);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("Found 0 errors")) << run.output;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        EXPECT_FALSE (line.containsIgnoreCase ("error:") || line.containsIgnoreCase ("warning")) << line;
}

namespace
{
// A JACK server on the dummy backend for jalv, gone with the object. The tests that start one take
// turns (see tests/CMakeLists.txt), so they share one name: JACK's registry holds only a few
// servers, and a server that did not stop cleanly leaves its entry behind, which a later server of
// the same name takes over (on its second try) where one of a new name would find no room.
class DummyJack
{
public:
    DummyJack()
    {
        for (int attempt = 0; attempt < 3 && ! ready(); ++attempt)
        {
            stop();
            server = std::make_unique<juce::ChildProcess>();
            if (! server->start (juce::StringArray { "sh", "-c", "echo $$ > \"$0\"; exec jackd --no-realtime -n \"$1\" -d dummy -r 48000 -p 256",
                                                     pidFile.getFullPathName(), name },
                                 0))
                continue;
            // A busy machine can take a while to bring a server up.
            for (int tries = 0; tries < 100 && server->isRunning() && ! ready(); ++tries)
                juce::Thread::sleep (100);
        }
    }
    ~DummyJack() { stop(); }

    bool ready() const { return server != nullptr && runProgram (env ({ "jack_lsp" }), 10).exitCode == 0; }

    // The command, talking to this server and never starting another.
    juce::StringArray env (const juce::StringArray& command) const
    {
        juce::StringArray full { "env", "JACK_DEFAULT_SERVER=" + name, "JACK_NO_START_SERVER=1",
                                 "LV2_PATH=" + bundle (HostFormat::lv2).getParentDirectory().getFullPathName() };
        full.addArray (command);
        return full;
    }

private:
    // Asked to stop, the server leaves JACK's registry as it found it.
    void stop()
    {
        if (server == nullptr)
            return;
        if (const auto pid = pidFile.loadFileAsString().trim().getIntValue(); pid > 0)
            ::kill ((pid_t) pid, SIGTERM);
        if (! server->waitForProcessToFinish (5000))
            server->kill();
        server = nullptr;
        pidFile.deleteFile();
    }

    const juce::String name { "zuvok-test-jalv" };
    const juce::File pidFile { juce::File::createTempFile ("zuvok-jackd.pid") };
    std::unique_ptr<juce::ChildProcess> server;
};

// A state directory as lilv writes it, holding this state text.
void writeStateDirectory (const juce::File& dir, const juce::String& text)
{
    dir.createDirectory();
    dir.getChildFile ("manifest.ttl").replaceWithText (
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
        "<state.ttl> a pset:Preset ; lv2:appliesTo <" ZUVOK_LV2_URI "> ; rdfs:seeAlso <state.ttl> .\n");
    dir.getChildFile ("state.ttl").replaceWithText (
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
        "<> a pset:Preset ; lv2:appliesTo <" ZUVOK_LV2_URI "> ;\n"
        "    state:state [ <" ZUVOK_LV2_URI ":StateString> \"" + text + "\" ] .\n");
}
} // namespace

// jalv opening a saved state whose text is not sound: JUCE 7.0.5's client threw std::bad_alloc
// through it and jalv died by SIGABRT. It now runs the plug-in and answers as usual.
TEST (Jalv, runsThePluginFromAStateThatIsNotSound)
{
#if ZUVOK_SANITIZED
    GTEST_SKIP() << "jalv cannot load a sanitizer-instrumented bundle";
#endif
    DummyJack jack;
    ASSERT_TRUE (jack.ready()) << "the dummy JACK server did not start";

    const auto sound = zuvoktest::xmlStateBlock ("<ZUVOK><PARAM id=\"mix\" value=\"1\"/></ZUVOK>").toBase64Encoding();
    const auto digits = sound.fromFirstOccurrenceOf (".", true, false);
    const auto dir = juce::File::createTempFile ("zuvok-jalv-state");

    for (const auto& text : { "-1" + digits, "4294967295" + digits, "18446744073709551615" + digits, sound })
    {
        writeStateDirectory (dir, text);
        // jalv reads its commands from standard input and ends when it closes.
        // The paths hold no spaces (a temporary directory, the build tree).
        const auto jalv = jack.env ({ "jalv", "-l", dir.getFullPathName(), ZUVOK_LV2_URI }).joinIntoString (" ");
        const auto run = runProgram ({ "sh", "-c", "(sleep 3; echo controls; sleep 1) | " + jalv }, 60);
        EXPECT_EQ (run.exitCode, 0) << text << "\n" << run.output;
        EXPECT_TRUE (run.output.contains ("\nmix = ")) << text << "\n" << run.output;
        dir.deleteRecursively();
    }
}

namespace
{
// The port of the bundle's description that carries a parameter.
juce::String portOf (const char* id)
{
    const auto ttl = bundle (HostFormat::lv2).getChildFile ("dsp.ttl").loadFileAsString();
    const auto at = ttl.indexOf ("lv2:symbol \"" + juce::String (id) + "\" ;");
    if (at < 0)
        return {};
    const auto start = ttl.substring (0, at).lastIndexOf ("[\n");
    return ttl.substring (start).upToFirstOccurrenceOf ("\n\t]", false, false);
}
} // namespace

// Every parameter is a control input port, after JUCE's own ports and in the table's order, named,
// ranged and defaulted as the table says: switches lv2:toggled, choices lv2:integer lv2:enumeration
// with named points, whole numbers lv2:integer; dB and Hz where the plain value has that unit. No
// parameter is also a property, so no generic view shows one twice.
TEST (Lv2Tools, theDescriptionGivesEachParameterAControlPortAsTheTableDoes)
{
    const auto ttl = bundle (HostFormat::lv2).getChildFile ("dsp.ttl").loadFileAsString();
    EXPECT_FALSE (ttl.contains ("lv2:Parameter")) << ttl;
    EXPECT_FALSE (ttl.contains ("patch:writable")) << ttl;

    const std::map<std::string, const char*> units { { "input", "units:db" }, { "speed", "units:hz" } };
    const std::map<zuvok::ParameterKind, const char*> properties {
        { zuvok::ParameterKind::toggle, "lv2:portProperty lv2:toggled ;" },
        { zuvok::ParameterKind::choice, "lv2:portProperty lv2:integer , lv2:enumeration ;" },
        { zuvok::ParameterKind::integer, "lv2:portProperty lv2:integer ;" },
    };
    int index = -1;
    for (const auto& info : zuvok::parameterTable)
    {
        SCOPED_TRACE (info.id);
        const auto port = portOf (info.id);
        ASSERT_TRUE (port.contains ("a lv2:InputPort , lv2:ControlPort ;")) << port;
        const auto portIndex = port.fromFirstOccurrenceOf ("lv2:index ", false, false).getIntValue();
        EXPECT_TRUE (index < 0 || portIndex == index + 1) << port;
        index = portIndex;
        EXPECT_TRUE (port.contains ("lv2:name \"" + juce::String (info.name) + "\" ;")) << port;
        for (const auto& [key, value] : { std::pair { "lv2:default ", info.defaultValue }, { "lv2:minimum ", info.min }, { "lv2:maximum ", info.max } })
            EXPECT_FLOAT_EQ (port.fromFirstOccurrenceOf (key, false, false).getFloatValue(), value) << key;
        const auto property = properties.find (info.kind);
        if (property != properties.end())
            EXPECT_TRUE (port.contains (property->second)) << port;
        else
            EXPECT_FALSE (port.contains ("lv2:portProperty")) << port;
        EXPECT_EQ (port.contains ("lv2:scalePoint"), info.kind == zuvok::ParameterKind::choice || info.kind == zuvok::ParameterKind::toggle) << port;
        const auto unit = units.find (info.id);
        if (unit != units.end())
            EXPECT_TRUE (port.contains (juce::String ("units:unit ") + unit->second + " ;")) << port;
        else
            EXPECT_FALSE (port.contains ("units:unit")) << port;
    }
    // The choice's points are its texts at its plain values.
    const auto range = portOf ("range");
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (range.contains ("rdfs:label \"" + juce::String (zuvok::rangeChoices[i]) + "\" ;\n\t\t\trdf:value " + juce::String (i) + " ;")) << range;
}

// jalv holds every parameter as a control: it sets one from its command line (which no host could
// do while the parameters were properties), shows each at its value, and a factory preset chosen
// in it sets the preset's values.
TEST (Jalv, holdsEveryParameterAsAControlAndTakesPresets)
{
#if ZUVOK_SANITIZED
    GTEST_SKIP() << "jalv cannot load a sanitizer-instrumented bundle";
#endif
    DummyJack jack;
    ASSERT_TRUE (jack.ready()) << "the dummy JACK server did not start";

    const auto preset = juce::String (ZUVOK_LV2_URI) + ":factory-all-buttons-in";
    const auto jalv = jack.env ({ "jalv", "-c", "width=0.38", "-c", "range=5", ZUVOK_LV2_URI }).joinIntoString (" ");
    const auto run = runProgram ({ "sh", "-c", "(sleep 3; echo controls; sleep 1; echo presets; sleep 1; echo preset " + preset + "; sleep 1; echo controls; sleep 1) | " + jalv }, 60);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // What the console prints for each control, "id = value" (after the prompt "> " on the first
    // line of a listing): as started, and last, after the preset.
    std::map<juce::String, std::vector<double>> shown;
    for (auto line : juce::StringArray::fromLines (run.output))
    {
        line = line.trimCharactersAtStart ("> ");
        if (line.contains (" = "))
            shown[line.upToFirstOccurrenceOf (" = ", false, false)].push_back (line.fromFirstOccurrenceOf (" = ", false, false).getDoubleValue());
    }
    const auto& allButtonsIn = zuvok::factory::presets[1];
    for (int i = 0; i < zuvok::numParameters; ++i)
    {
        const auto& info = zuvok::parameterTable[i];
        const auto started = juce::String (info.id) == "width" ? 0.38 : juce::String (info.id) == "range" ? 5.0 : (double) info.defaultValue;
        ASSERT_GE (shown[info.id].size(), 2u) << info.id << "\n" << run.output;
        EXPECT_NEAR (shown[info.id].front(), started, 1e-5) << info.id << "\n" << run.output;
        EXPECT_NEAR (shown[info.id].back(), juce::String (allButtonsIn.values[i]).getDoubleValue(), 1e-5) << info.id << "\n" << run.output;
    }
}

// A host or panel that asks for the values with a patch:Get (as jalv's generic view did while the
// parameters were properties, and still sends). JUCE 7.0.5's client never answered; now each
// parameter answers under its property URI with its true value in its type.
TEST (Jalv, learnsEveryValueInItsTypeWhenItStarts)
{
#if ZUVOK_SANITIZED
    GTEST_SKIP() << "jalv cannot load a sanitizer-instrumented bundle";
#endif
    DummyJack jack;
    ASSERT_TRUE (jack.ready()) << "the dummy JACK server did not start";

    // jalv.gtk3 prints the messages between the plug-in and its view (-d) until it is ended.
    const auto run = runProgram (jack.env ({ "timeout", "8", "jalv.gtk3", "-g", "-d", ZUVOK_LV2_URI }), 40);
    ASSERT_TRUE (run.output.contains ("a patch:Get")) << run.output;

    for (const auto& info : zuvok::parameterTable)
    {
        const auto property = "patch:property <" ZUVOK_LV2_URI ":" + juce::String (info.id) + "> ;";
        const auto at = run.output.indexOf (property);
        ASSERT_GE (at, 0) << info.id << " was never announced\n" << run.output;
        const auto value = run.output.substring (at + property.length()).fromFirstOccurrenceOf ("patch:value ", false, false)
                               .upToFirstOccurrenceOf (" .", false, false);
        switch (info.kind)
        {
            case zuvok::ParameterKind::toggle:
                EXPECT_EQ (value, info.defaultValue > 0.5f ? "true" : "false") << info.id;
                break;
            case zuvok::ParameterKind::choice:
            case zuvok::ParameterKind::integer:
                EXPECT_EQ (value, "\"" + juce::String ((int) info.defaultValue) + "\"^^xsd:int") << info.id;
                break;
            case zuvok::ParameterKind::continuous:
                EXPECT_TRUE (value.endsWith ("^^xsd:float")) << info.id << ": " << value;
                EXPECT_NEAR (value.unquoted().upToFirstOccurrenceOf ("\"", false, false).getDoubleValue(), info.defaultValue, 1e-5) << info.id;
                break;
        }
    }
}

namespace
{
// A window as `xwininfo -root -tree` lists it: its name and where it is on the screen.
struct ListedWindow
{
    int depth = 0;
    juce::String id, name;
    juce::Rectangle<int> area;
};

std::vector<ListedWindow> listedWindows()
{
    std::vector<ListedWindow> windows;
    for (const auto& line : juce::StringArray::fromLines (runProgram ({ "xwininfo", "-root", "-tree" }, 10).output))
    {
        const auto text = line.trimStart();
        if (! text.startsWith ("0x"))
            continue;
        // ...  2560x456+0+0  +0+80: the size, then the place on the screen.
        juce::StringArray tokens;
        tokens.addTokens (text, " ", "\"");
        tokens.removeEmptyStrings();
        if (tokens.size() < 3)
            continue;
        const auto size = tokens[tokens.size() - 2], place = tokens[tokens.size() - 1].substring (1);
        windows.push_back ({ line.length() - text.length(), tokens[0], text.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (":", false, false),
                             { place.upToFirstOccurrenceOf ("+", false, false).getIntValue(), place.fromFirstOccurrenceOf ("+", false, false).getIntValue(),
                               size.upToFirstOccurrenceOf ("x", false, false).getIntValue(), size.fromFirstOccurrenceOf ("x", false, false).getIntValue() } });
    }
    return windows;
}

// The window jalv gives the panel and the panel's own window inside it, once both are there.
struct PanelInJalv
{
    ListedWindow given, panel;
    bool found = false;
};

PanelInJalv panelInJalv()
{
    const auto windows = listedWindows();
    for (size_t i = 0; i + 1 < windows.size(); ++i)
        if (windows[i].name == "\"jalv.gtk3\"" && windows[i + 1].depth > windows[i].depth)
            return { windows[i], windows[i + 1], true };
    return {};
}
} // namespace

// jalv 1.6 with GTK gives the panel no scale, yet at GDK scale 2 it doubles the window it gives
// it, in units of its own: the panel had stayed at scale 1 in that window's top-left quarter
// (1280 x 228 of 2560 x 456). It now fills the window, at the desktop's scale; at scale 1 it opens
// as it always did.
TEST (Jalv, thePanelFillsTheWindowItIsGivenAtTheDesktopsScale)
{
#if ZUVOK_SANITIZED
    GTEST_SKIP() << "jalv cannot load a sanitizer-instrumented bundle";
#endif
    if (runProgram ({ "sh", "-c", "command -v jalv.gtk3" }, 10).exitCode != 0)
        GTEST_SKIP() << "jalv.gtk3 is not installed";

    DummyJack jack;
    ASSERT_TRUE (jack.ready()) << "the dummy JACK server did not start";

    for (const int scale : { 2, 1 })
    {
        SCOPED_TRACE ("desktop scale " + std::to_string (scale));
        PrivateDisplay display ({ 2560, 1440, scale });
        ASSERT_TRUE (display.ready) << "no private display with a window manager";

        juce::ChildProcess jalv;
        const juce::TemporaryFile said;
        juce::StringArray command { "sh", "-c", "f=$1; shift; exec \"$@\" >\"$f\" 2>&1", "sh", said.getFile().getFullPathName() };
        command.addArray (jack.env ({ "jalv.gtk3", ZUVOK_LV2_URI }));
        ASSERT_TRUE (jalv.start (command, 0));

        // The panel opens at the size it asks for and then fills what GTK gives: wait for the end.
        const juce::Rectangle<int> expected (1280 * scale, 228 * scale);
        const auto settled = [&] (const PanelInJalv& w)
        {
            return w.found && w.given.area.withZeroOrigin() == expected && w.panel.area == w.given.area;
        };
        auto windows = panelInJalv();
        for (int waited = 0; waited < 60000 && ! settled (windows) && jalv.isRunning(); waited += 250)
        {
            juce::Thread::sleep (250);
            windows = panelInJalv();
        }
        // It stays so, and what the screen shows in the window is the panel, to its far corner.
        juce::Thread::sleep (1000);
        windows = panelInJalv();
        const juce::Rectangle<int> screen (2560, 1440);
        // (A frame of the window manager's may push a pixel or two of it off the screen.)
        const auto visible = windows.given.area.getIntersection (screen);
        const auto shown = visible.isEmpty() ? juce::Image() : screenPixels (visible);
        const auto looked = savedForLooking ({ { "jalv", screenPixels (screen) } });
        jalv.kill();
        jalv.waitForProcessToFinish (10000);

        ASSERT_TRUE (windows.found) << "no panel in jalv's window; the screen is in " << looked << "; jalv said:\n"
                                    << said.getFile().loadFileAsString();
        EXPECT_EQ (windows.given.area.withZeroOrigin(), expected) << windows.given.area.toString() << "; the screen is in " << looked;
        EXPECT_EQ (windows.panel.area, windows.given.area) << "the panel's window " << windows.panel.area.toString() << " in "
                                                           << windows.given.area.toString() << "; the screen is in " << looked;

        // Outside a panel in the top-left quarter the window was GTK's plain background.
        ASSERT_TRUE (shown.isValid()) << windows.given.area.toString();
        const auto corner = shown.getClippedImage (shown.getBounds().withTrimmedLeft (shown.getWidth() / 2).withTrimmedTop (shown.getHeight() / 2));
        const juce::Image plain (juce::Image::RGB, corner.getWidth(), corner.getHeight(), true);
        juce::Graphics (plain).fillAll (shown.getPixelAt (shown.getWidth() - 1, shown.getHeight() - 1));
        EXPECT_GT (pixelsThatDiffer (corner, plain), corner.getWidth() * corner.getHeight() / 4) << "the screen is in " << looked;
    }
}
