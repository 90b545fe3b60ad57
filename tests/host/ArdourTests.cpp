// ZUVOK in a real DAW that nobody here wrote: Ardour 7's Lua session tool, headless on its dummy
// backend, records a take, inserts the built plug-in, sets its parameters and saves; reopened, the
// session must hold every value and its export the echo where the parameters put it.

#include "AudioFiles.h"
#include "HostFormats.h"
#include "Processes.h"
#include "Signals.h"
#include "StateBlocks.h"

#include "state/FactoryPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <functional>
#include <map>

using namespace zuvoktest;

namespace
{
constexpr double rate = 48000.0;
constexpr int echoPeriod = 12288; // ECHO SHORT with the factor at the top: 256 ms
constexpr int burstAt = 12000;

// Ardour's own export preset "WAV @ session-rate" (16-bit).
constexpr const char* wavExportPreset = "75969a1c-3133-4694-864b-a1fa50e43348";

struct Setting
{
    const char* id;
    double plain;
};

// Every parameter away from its default where the echo allows it: half dry, half wet, repeats
// fed back, ECHO SHORT chosen both as the range and as the only jammed button.
const Setting settings[] = {
    { "input", -3.0 }, { "feedback", 0.5 }, { "range", 4.0 }, { "factor", 1.0 }, { "width", 0.0 },
    { "speed", 2.5 },  { "mix", 0.5 },      { "infinite", 0.0 }, { "jam_mask", 16.0 }, { "sim_stereo", 0.0 },
};

// Ardour's value for a plain one: a VST3 parameter is the plug-in's normalised value, an LV2 one plain.
double ardourValue (HostFormat format, const Setting& s)
{
    const auto& info = *zuvok::findParameterInfo (s.id);
    return format == HostFormat::vst3 ? (double) zuvok::normalise (info, (float) s.plain) : s.plain;
}

// Every parameter, for the session script to print what Ardour holds for it.
juce::String everyParameter()
{
    juce::StringArray ids;
    for (const auto& info : zuvok::parameterTable)
        ids.add (juce::String (info.id) + "=0");
    return "ZUVOK_PARAMS=" + ids.joinIntoString (",");
}

// The "zuvok-test" lines the session script prints: key -> the rest of each line.
std::multimap<juce::String, juce::String> reported (const juce::String& output)
{
    std::multimap<juce::String, juce::String> result;
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("zuvok-test "))
        {
            const auto rest = line.fromFirstOccurrenceOf ("zuvok-test ", false, false).trim();
            result.emplace (rest.upToFirstOccurrenceOf (" ", false, false), rest.fromFirstOccurrenceOf (" ", false, false));
        }
    return result;
}

// The parameters in the state Ardour saved beside the session for an LV2 plug-in: ZUVOK's own state
// block, in JUCE's base64, in the plug-in's state.ttl.
std::map<juce::String, double> savedLv2State (const juce::File& session)
{
    std::map<juce::String, double> values;
    for (const auto& ttl : session.getChildFile ("plugins").findChildFiles (juce::File::findFiles, true, "state.ttl"))
    {
        const auto encoded = ttl.loadFileAsString()
                                 .fromFirstOccurrenceOf (":StateString> \"", false, false)
                                 .upToFirstOccurrenceOf ("\"", false, false);
        for (const auto& [id, value] : parametersInStateText (encoded))
            values[id] = value;
    }
    return values;
}

// The plug-in's own values in a snapshot Ardour saved (<name>.ardour): its ZUVOK insert names the
// folder of the plug-in's state (plugins/<insert id>/<state-dir>/state.ttl), whose state text is read.
std::map<juce::String, double> pluginValuesInSnapshot (const juce::File& session, const juce::String& name)
{
    const auto xml = juce::parseXML (session.getChildFile (name + ".ardour"));
    if (xml == nullptr)
        return {};
    std::function<std::map<juce::String, double> (const juce::XmlElement&, const juce::String&)> search;
    search = [&] (const juce::XmlElement& e, const juce::String& insertId) -> std::map<juce::String, double>
    {
        const auto id = e.hasTagName ("Processor") && e.getStringAttribute ("name") == "ZUVOK" ? e.getStringAttribute ("id") : insertId;
        if (id.isNotEmpty() && e.hasAttribute ("state-dir"))
        {
            const auto ttl = session.getChildFile ("plugins").getChildFile (id).getChildFile (e.getStringAttribute ("state-dir")).getChildFile ("state.ttl");
            return parametersInStateText (ttl.loadFileAsString().fromFirstOccurrenceOf (":StateString> \"", false, false)
                                                                 .upToFirstOccurrenceOf ("\"", false, false));
        }
        for (auto* child : e.getChildIterator())
            if (auto found = search (*child, id); ! found.empty())
                return found;
        return {};
    };
    return search (*xml, {});
}

// First sample in [from, to) at a quarter of the window's peak or above.
int onsetIn (const float* d, int from, int to)
{
    const float threshold = 0.25f * std::abs (d[peakIndex (d, from, to)]);
    for (int i = from; i < to; ++i)
        if (std::abs (d[i]) >= threshold)
            return i;
    return -1;
}

class Ardour : public HostFormats
{
protected:
    void SetUp() override
    {
#if ZUVOK_SANITIZED
        GTEST_SKIP() << "Ardour cannot load a sanitizer-instrumented bundle";
#endif
        dir = scratch.getFile();
        ASSERT_TRUE (dir.getChildFile ("home").createDirectory());
        ASSERT_TRUE (exports().createDirectory());
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::File session() const { return dir.getChildFile ("session"); }
    juce::File exports() const { return dir.getChildFile ("export"); }

    // Ardour sees only the bundles in the build tree and keeps its settings and caches in a
    // temporary HOME, away from the user's own.
    juce::StringArray environment() const
    {
        return { "env",
                 "-u", "XDG_CONFIG_HOME", "-u", "XDG_CACHE_HOME", "-u", "XDG_DATA_HOME",
                 "HOME=" + dir.getChildFile ("home").getFullPathName(),
                 "VST3_PATH=" + bundle (HostFormat::vst3).getParentDirectory().getFullPathName(),
                 "LV2_PATH=" + bundle (HostFormat::lv2).getParentDirectory().getFullPathName() };
    }

    ProgramRun lua (const juce::StringArray& variables) const
    {
        auto command = environment();
        juce::StringArray names;
        for (const auto& info : zuvok::parameterTable)
            names.add (juce::String (info.id) + "=" + info.name);
        command.add ("ZUVOK_NAMES=" + names.joinIntoString (","));
        command.addArray ({ "ZUVOK_PLUGIN_TYPE=" + juce::String (nameOf (format())),
                            "ZUVOK_PLUGIN_ID=" + juce::String (format() == HostFormat::lv2 ? ZUVOK_LV2_URI : "ZUVOK"),
                            "ZUVOK_SESSION_DIR=" + session().getFullPathName() });
        command.addArray (variables);
        command.addArray ({ "ardour7-lua", ZUVOK_ARDOUR_SCRIPT });
        return runProgram (command, 90);
    }

    // Ardour lists a new VST3 only once its scanner has looked at the bundle.
    ProgramRun scanVst3() const
    {
        auto command = environment();
        command.addArray ({ "LD_LIBRARY_PATH=/usr/lib/ardour7", "/usr/lib/ardour7/ardour-vst3-scanner", "-f",
                            bundle (HostFormat::vst3).getFullPathName() });
        return runProgram (command, 60);
    }

    juce::TemporaryFile scratch { "zuvok-ardour" };
    juce::File dir;
};

ZUVOK_FOR_EACH_FORMAT (Ardour);
} // namespace

TEST_P (Ardour, aSavedSessionKeepsEveryValueAndItsExportHoldsTheEcho)
{
    if (format() == HostFormat::vst3)
    {
        const auto scan = scanVst3();
        ASSERT_EQ (scan.exitCode, 0) << scan.output;
    }

    juce::StringArray values;
    for (const auto& s : settings)
        values.add (juce::String (s.id) + "=" + juce::String (ardourValue (format(), s), 6));

    const auto created = lua ({ "ZUVOK_STEP=create", "ZUVOK_TAKE_SECONDS=2.5", "ZUVOK_PARAMS=" + values.joinIntoString (",") });
    const auto facts = reported (created.output);
    ASSERT_EQ (created.exitCode, 0) << created.output;
    ASSERT_EQ (facts.count ("created"), 1u) << created.output;
    ASSERT_EQ (facts.count ("take"), 1u) << created.output;

    // Ardour offers every parameter: VST3 ones normalised, LV2 ones over their plain range.
    ASSERT_EQ (facts.count ("range"), (size_t) zuvok::numParameters) << created.output;
    for (auto [it, end] = facts.equal_range ("range"); it != end; ++it)
    {
        const auto fields = juce::StringArray::fromTokens (it->second, " ", "");
        const auto* info = zuvok::findParameterInfo (fields[0].toRawUTF8());
        ASSERT_NE (info, nullptr) << it->second;
        EXPECT_NEAR (fields[1].getDoubleValue(), format() == HostFormat::lv2 ? info->min : 0.0, 1e-6) << it->second;
        EXPECT_NEAR (fields[2].getDoubleValue(), format() == HostFormat::lv2 ? info->max : 1.0, 1e-6) << it->second;
    }

    // The recorded take becomes the test signal: a short tone burst, then silence.
    const juce::File take (facts.find ("take")->second);
    const int length = facts.find ("take-length")->second.getIntValue();
    ASSERT_GT (length, burstAt + 3 * echoPeriod) << "the take is too short";
    auto signal = std::vector<float> ((size_t) length, 0.0f);
    const auto tone = sine (1000.0, 0.5, 96, rate);
    std::copy (tone.begin(), tone.end(), signal.begin() + burstAt);
    writeWav (take, bufferOf (signal, 1), rate);
    for (const auto& peaks : session().getChildFile ("peaks").findChildFiles (juce::File::findFiles, false))
        peaks.deleteFile();

    const auto exportOnce = [&]
    {
        exports().deleteRecursively();
        return lua ({ "ZUVOK_STEP=export", "ZUVOK_PARAMS=" + values.joinIntoString (","),
                      "ZUVOK_EXPORT_PRESET=" + juce::String (wavExportPreset),
                      "ZUVOK_EXPORT_DIR=" + exports().getFullPathName() });
    };
    // Ardour 7.3 now and then aborts on a corrupted heap while it frees its own export graph
    // (ExportGraphBuilder::reset at the end of the export, ExportProfileManager in the teardown),
    // with no plug-in at all too. An export cut off that way is shown and run again, twice at most.
    const auto abortedOnTheHeap = [] (const ProgramRun& r)
    {
        // glibc's heap checks print one of these just before they abort.
        const char* heapAborts[] = { "free(): ", "munmap_chunk(): ", "malloc(): ", "realloc(): ",
                                     "malloc_consolidate(): ", "double free", "corrupted" };
        return reported (r.output).count ("exported") == 0
            && std::any_of (std::begin (heapAborts), std::end (heapAborts), [&r] (const char* m) { return r.output.contains (m); });
    };
    auto exported = exportOnce();
    for (int retries = 2; retries > 0 && abortedOnTheHeap (exported); --retries)
    {
        std::cout << "Ardour aborted during the export; running it again. Its output:\n" << exported.output << std::endl;
        exported = exportOnce();
    }

    // The export is whole once Ardour says so; its session teardown afterwards is Ardour's own
    // and fails now and then in 7.3 with no plug-in at all, so its exit is shown, not judged.
    ASSERT_EQ (reported (exported.output).count ("exported"), 1u) << exported.output;
    if (exported.exitCode != 0)
        std::cout << "Ardour's session teardown after the export ended with status " << exported.exitCode << std::endl;

    // The reopened session: every parameter as it was set, as Ardour shows it (a VST3 parameter
    // read back from the plug-in, an LV2 control port as Ardour holds it) and, for LV2, in the
    // plug-in's saved state (the export below shows that the reopened plug-in runs with it).
    std::map<juce::String, double> reopened;
    for (const auto& [key, rest] : reported (exported.output))
        if (key == "param")
            reopened[rest.upToFirstOccurrenceOf (" ", false, false)] = rest.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
    const auto saved = savedLv2State (session());
    for (const auto& s : settings)
    {
        SCOPED_TRACE (s.id);
        ASSERT_EQ (reopened.count (s.id), 1u) << exported.output;
        EXPECT_NEAR (reopened[s.id], ardourValue (format(), s), 1e-4);
        if (format() == HostFormat::lv2)
        {
            ASSERT_EQ (saved.count (s.id), 1u);
            EXPECT_NEAR (saved.at (s.id), s.plain, 1e-4);
        }
    }

    // The export: the dry burst, then its echo every 256 ms, each quieter than the one before.
    const auto mix = readWav (exports().getChildFile ("zuvok.wav"));
    ASSERT_EQ (mix.rate, rate);
    ASSERT_GT (mix.samples.getNumSamples(), burstAt + 3 * echoPeriod);
    const float* d = mix.samples.getReadPointer (0);
    const int dry = onsetIn (d, 0, burstAt + 2000);
    ASSERT_GE (dry, 0);
    double previous = std::abs (d[peakIndex (d, dry, dry + 500)]);
    for (int repeat = 1; repeat <= 2; ++repeat)
    {
        SCOPED_TRACE (repeat);
        const int expected = dry + repeat * echoPeriod;
        const int onset = onsetIn (d, expected - 2000, expected + 2000);
        EXPECT_NEAR (onset, expected, 0.0005 * rate); // 0.5 ms
        std::cout << nameOf (format()) << " in Ardour: echo " << repeat << " at " << (onset - dry) * 1000.0 / rate
                  << " ms after the dry burst" << std::endl;
        const double level = std::abs (d[peakIndex (d, expected - 2000, expected + 2000)]);
        EXPECT_LT (level, previous);
        EXPECT_GT (level, 20.0 * rms (d, expected - echoPeriod + 3000, expected - 3000)) << "an echo, not noise";
        previous = level;
    }
}

// A session whose LV2 state text is damaged: JUCE 7.0.5's client threw std::bad_alloc for a count
// of -1 and Ardour 7.3 refused to open the whole session. Now the plug-in keeps its defaults and the
// session opens. VST3 state blocks take the checks of the HostState tests.
TEST_P (Ardour, aSessionWithADamagedLv2StateOpens)
{
    if (format() != HostFormat::lv2)
        GTEST_SKIP() << "LV2 state texts only";

    const auto created = lua ({ "ZUVOK_STEP=create", "ZUVOK_TAKE_SECONDS=0.5", "ZUVOK_PARAMS=mix=0.5" });
    ASSERT_EQ (created.exitCode, 0) << created.output;
    ASSERT_EQ (reported (created.output).count ("created"), 1u) << created.output;

    int damaged = 0;
    for (const auto& ttl : session().getChildFile ("plugins").findChildFiles (juce::File::findFiles, true, "state.ttl"))
    {
        const auto text = ttl.loadFileAsString();
        const auto count = text.fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf (".", false, false);
        ASSERT_TRUE (count.containsOnly ("0123456789") && count.isNotEmpty()) << text;
        ASSERT_TRUE (ttl.replaceWithText (text.replace (":StateString> \"" + count + ".", ":StateString> \"-1.")));
        ++damaged;
    }
    ASSERT_GT (damaged, 0) << "Ardour saved no LV2 state";

    const auto reopened = lua ({ "ZUVOK_STEP=reopen" });
    EXPECT_EQ (reopened.exitCode, 0) << reopened.output;
    EXPECT_EQ (reported (reopened.output).count ("reopened"), 1u) << reopened.output;
    EXPECT_FALSE (reopened.output.contains ("bad_alloc")) << reopened.output;
}

// The factory presets in Ardour's preset list, and one loaded from it. Ardour 7.3 froze loading
// any VST3 preset of a JUCE 7 plug-in (the wrapper asked it to rescan the parameters from inside its
// own call); the adjusted wrapper asks once the call has returned. The loaded values are checked
// in both formats.
TEST_P (Ardour, theFactoryPresetsAreListedAndOneLoads)
{
    if (format() == HostFormat::vst3)
    {
        const auto scan = scanVst3();
        ASSERT_EQ (scan.exitCode, 0) << scan.output;
        // Where VST3 hosts look for the user's presets of a plug-in, as scripts/build.sh installs them.
        const auto folder = dir.getChildFile ("home/.vst3/presets/PLIMO Audio Research/ZUVOK");
        ASSERT_TRUE (folder.createDirectory());
        for (const auto& file : juce::File (ZUVOK_VST3_PRESETS_DIR).findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
            ASSERT_TRUE (file.copyFileTo (folder.getChildFile (file.getFileName())));
    }

    const auto run = lua ({ "ZUVOK_STEP=preset", "ZUVOK_PRESET=NO BUTTONS LIMITER", everyParameter() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto facts = reported (run.output);
    juce::StringArray listed;
    for (auto [it, end] = facts.equal_range ("preset"); it != end; ++it)
        listed.add (it->second);
    for (const auto& preset : zuvok::factory::presets)
        EXPECT_TRUE (listed.contains (preset.name)) << preset.name << " not in " << listed.joinIntoString (", ");
    ASSERT_EQ (facts.count ("loaded"), 1u) << run.output;

    // Ardour reads a VST3 parameter back from the plug-in and holds an LV2 control port itself.
    {
        const auto& preset = zuvok::factory::presets[2];
        ASSERT_STREQ (preset.name, "NO BUTTONS LIMITER");
        std::map<juce::String, double> loaded;
        for (auto [it, end] = facts.equal_range ("param"); it != end; ++it)
            loaded[it->second.upToFirstOccurrenceOf (" ", false, false)] = it->second.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
        for (int i = 0; i < zuvok::numParameters; ++i)
        {
            const auto& info = zuvok::parameterTable[i];
            EXPECT_NEAR (loaded[info.id], ardourValue (format(), { info.id, juce::String (preset.values[i]).getDoubleValue() }), 1e-4) << info.id;
        }
    }
}

// Ardour 7.3 kept LV2 parameters published as properties in controls of its own that nothing from
// the plug-in ever changed: its generic view and automation lanes read 0 whatever the plug-in held.
// As control ports they are values Ardour holds, and after each event Ardour's value for every
// parameter is the plug-in's own (read from the plug-in's state in a snapshot saved right then):
// a preset from Ardour's menu, each lane playing automation, and the session reopened.
TEST_P (Ardour, holdsThePluginsValuesAfterAPresetAutomationAndReopening)
{
    if (format() != HostFormat::lv2)
        GTEST_SKIP() << "Ardour reads a VST3 parameter back from the plug-in";

    juce::StringArray automation;
    // Every lane away from the preset: WIDTH at 38 %, ECHO LONG, SIM STEREO off, INFINITE on.
    for (const auto& s : settings)
    {
        const auto value = juce::String (s.id) == "width" ? 0.38 : juce::String (s.id) == "range" ? 5.0
                         : juce::String (s.id) == "sim_stereo" ? 0.0 : juce::String (s.id) == "infinite" ? 1.0 : s.plain;
        automation.add (juce::String (s.id) + "=" + juce::String (value, 6));
    }

    const auto followed = lua ({ "ZUVOK_STEP=follow", "ZUVOK_PRESET=ALL BUTTONS IN",
                                 everyParameter(),
                                 "ZUVOK_AUTOMATION=" + automation.joinIntoString (",") });
    ASSERT_EQ (reported (followed.output).count ("followed"), 1u) << followed.output;
    const auto reopened = lua ({ "ZUVOK_STEP=reopen-holds", everyParameter() });
    ASSERT_EQ (reported (reopened.output).count ("reopened"), 1u) << reopened.output;

    std::map<juce::String, std::map<juce::String, double>> holds;
    for (const auto* output : { &followed.output, &reopened.output })
    {
        const auto facts = reported (*output);
        for (auto [it, end] = facts.equal_range ("holds"); it != end; ++it)
        {
            const auto fields = juce::StringArray::fromTokens (it->second, " ", "");
            holds[fields[0]][fields[1]] = fields[2].getDoubleValue();
        }
    }

    const auto& preset = zuvok::factory::presets[1];
    ASSERT_STREQ (preset.name, "ALL BUTTONS IN");
    for (const char* event : { "preset", "automation", "reopen" })
    {
        SCOPED_TRACE (event);
        const auto plugin = pluginValuesInSnapshot (session(), event);
        ASSERT_EQ (plugin.size(), (size_t) zuvok::numParameters) << "no plug-in state in the snapshot";
        ASSERT_EQ (holds[event].size(), (size_t) zuvok::numParameters) << followed.output << reopened.output;
        for (int i = 0; i < zuvok::numParameters; ++i)
        {
            const auto& info = zuvok::parameterTable[i];
            EXPECT_NEAR (holds[event][info.id], plugin.at (info.id), 1e-4) << info.id;
            // And each is the value the event set.
            const auto expected = juce::String (event) == "preset" ? juce::String (preset.values[i]).getDoubleValue()
                                                                   : automation[i].fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
            EXPECT_NEAR (plugin.at (info.id), expected, 1e-4) << info.id;
        }
    }
}

// A session saved while the LV2 parameters were properties names no control ports: Ardour starts
// them at their defaults. Such a session opens, and the plug-in runs with the values of its saved
// state (the restored state wins over the ports' defaults), as its snapshot then shows.
TEST_P (Ardour, aSessionFromBeforeTheControlPortsKeepsItsValues)
{
    if (format() != HostFormat::lv2)
        GTEST_SKIP() << "LV2 control ports only";

    juce::StringArray values;
    for (const auto& s : settings)
        values.add (juce::String (s.id) + "=" + juce::String (s.plain, 6));
    const auto created = lua ({ "ZUVOK_STEP=create", "ZUVOK_TAKE_SECONDS=0.5", "ZUVOK_PARAMS=" + values.joinIntoString (",") });
    ASSERT_EQ (reported (created.output).count ("created"), 1u) << created.output;

    // The session as the plug-in's earlier description left it: no <Port> values for ZUVOK.
    const auto file = session().getChildFile ("zuvok.ardour");
    auto text = file.loadFileAsString();
    int removed = 0;
    for (const auto& s : settings)
    {
        const auto at = text.indexOf ("<Port symbol=\"" + juce::String (s.id) + "\"");
        ASSERT_GE (at, 0) << s.id << " has no port value in the session";
        text = text.substring (0, at) + text.substring (text.indexOf (at, "/>") + 2);
        ++removed;
    }
    ASSERT_EQ (removed, zuvok::numParameters);
    ASSERT_TRUE (file.replaceWithText (text));

    const auto reopened = lua ({ "ZUVOK_STEP=reopen-holds", everyParameter() });
    ASSERT_EQ (reported (reopened.output).count ("reopened"), 1u) << reopened.output;
    const auto plugin = pluginValuesInSnapshot (session(), "reopen");
    ASSERT_EQ (plugin.size(), (size_t) zuvok::numParameters) << reopened.output;
    for (const auto& s : settings)
        EXPECT_NEAR (plugin.at (s.id), s.plain, 1e-4) << s.id;
}
