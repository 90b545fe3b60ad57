// The LV2 bundle as lilv's own tools (Debian's lilv-utils) see it, from the build tree only.

#include "Processes.h"
#include "StateBlocks.h"
#include "ZuvokHost.h"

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
        EXPECT_TRUE (run.output.contains ("zuvok_mix")) << text << "\n" << run.output;
        dir.deleteRecursively();
    }
}

namespace
{
// The paragraph of the bundle's description that describes a parameter.
juce::String descriptionOf (const char* id)
{
    const auto ttl = bundle (HostFormat::lv2).getChildFile ("dsp.ttl").loadFileAsString();
    return ttl.fromFirstOccurrenceOf ("\nplug:" + juce::String (id) + "\n", false, false).upToFirstOccurrenceOf ("\n\n", false, false);
}

const char* lv2TypeOf (zuvok::ParameterKind kind)
{
    switch (kind)
    {
        case zuvok::ParameterKind::toggle: return "atom:Bool";
        case zuvok::ParameterKind::choice:
        case zuvok::ParameterKind::integer: return "atom:Int";
        case zuvok::ParameterKind::continuous: break;
    }
    return "atom:Float";
}
} // namespace

// What generic views read (jalv's and Ardour's take a property's kind from its type; Ardour shows
// its unit): switches typed atom:Bool, choices and whole numbers atom:Int, the rest atom:Float;
// dB and Hz where the plain value has that unit, nothing on the -1..1 amounts.
TEST (Lv2Tools, theDescriptionTypesEachParameterAsTheTableDoesAndGivesUnits)
{
    const std::map<std::string, const char*> units { { "input", "units:db" }, { "speed", "units:hz" } };
    for (const auto& info : zuvok::parameterTable)
    {
        const auto paragraph = descriptionOf (info.id);
        ASSERT_TRUE (paragraph.contains ("a lv2:Parameter")) << info.id;
        EXPECT_TRUE (paragraph.contains (juce::String ("rdfs:range ") + lv2TypeOf (info.kind) + " ;")) << info.id << "\n" << paragraph;
        const auto unit = units.find (info.id);
        if (unit != units.end())
            EXPECT_TRUE (paragraph.contains (juce::String ("units:unit ") + unit->second + " ;")) << info.id << "\n" << paragraph;
        else
            EXPECT_FALSE (paragraph.contains ("units:unit")) << info.id << "\n" << paragraph;
    }
}

// jalv's generic view asks the plug-in for its values when it starts (patch:Get). JUCE 7.0.5's
// client never answered, so every control showed 0 (DELAY FACTOR too, whose minimum is 0.25);
// now each parameter answers with its true value in its declared type.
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
