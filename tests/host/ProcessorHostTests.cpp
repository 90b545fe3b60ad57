// The built bundle as a DAW sees it: identity, parameters, layouts, state and audio.

#include "HostFormats.h"
#include "TemporaryHome.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace zuvoktest;

TEST (HostIdentity, factoryInformationThroughTheExportedEntryPoints)
{
    const auto so = juce::File (ZUVOK_VST3_BINARY_DIR).getChildFile ("ZUVOK.so");
    void* handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryFn = bool (*) (void*);
    using FactoryFn = Steinberg::IPluginFactory* (*) ();
    auto entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
    auto exitFn = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
    ASSERT_TRUE (entry != nullptr && exitFn != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "PLIMO Audio Research");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");

    Steinberg::FUnknownPtr<Steinberg::IPluginFactory2> factory2 (factory);
    ASSERT_TRUE (factory2);
    bool sawAudioEffect = false;
    for (int i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 c;
        ASSERT_EQ (factory2->getClassInfo2 (i, &c), Steinberg::kResultOk);
        EXPECT_STREQ (c.name, "ZUVOK");
        EXPECT_STREQ (c.version, "0.1.19");
        if (juce::String (c.category) == kVstAudioEffectClass)
        {
            sawAudioEffect = true;
            EXPECT_STREQ (c.subCategories, "Fx|Delay");
            EXPECT_TRUE (juce::String (c.sdkVersion).startsWith ("VST 3."));
        }
    }
    EXPECT_TRUE (sawAudioEffect);

    factory->release();
    exitFn();
    dlclose (handle);
}

// Hosts build their program menu from the component's program list; an unnamed entry shows blank.
TEST (HostIdentity, theOneProgramIsNamedDefault)
{
    auto plugin = loadZuvok();
    ASSERT_NE (plugin, nullptr);

    struct : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin->getExtensions (visitor);
    ASSERT_NE (visitor.component, nullptr);

    Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (visitor.component);
    ASSERT_TRUE (units);
    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultOk);
    EXPECT_EQ (list.programCount, 1);

    Steinberg::Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultOk);
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
}

// Every format the plug-in ships in, loaded through JUCE's hosting of that format.
using HostProcessor = HostFormats;
ZUVOK_FOR_EACH_FORMAT (HostProcessor);

TEST_P (HostProcessor, describesTheEffect)
{
    auto d = describe (format());
    ASSERT_NE (d, nullptr) << "no plug-in found in " << bundle (format()).getFullPathName();
    EXPECT_EQ (d->name, "ZUVOK");
    EXPECT_EQ (d->manufacturerName, "PLIMO Audio Research");
    EXPECT_EQ (d->pluginFormatName, nameOf (format()));
    EXPECT_FALSE (d->isInstrument);
    EXPECT_EQ (d->numInputChannels, 2);
    EXPECT_EQ (d->numOutputChannels, 2);
    if (format() == HostFormat::vst3)
    {
        EXPECT_EQ (d->category, "Fx|Delay");
        EXPECT_EQ (d->version, "0.1.19");
    }
    else
    {
        EXPECT_EQ (d->fileOrIdentifier, ZUVOK_LV2_URI);
    }
}

// Every format keeps its presets in the one folder, so a preset saved in one shows in all.
TEST_P (HostProcessor, factoryPresetsLandInTheOneSharedFolder)
{
    const juce::TemporaryFile scratch ("zuvok-format-home");
    const auto home = scratch.getFile();
    ASSERT_TRUE (home.createDirectory());
    {
        const ScopedHome scoped (home);
        ASSERT_NE (load(), nullptr);
    }
    const auto presets = home.getChildFile (".config/PLIMO/ZUVOK/presets");
    for (const auto* name : { "DEFAULT", "ALL BUTTONS IN", "NO BUTTONS LIMITER" })
        EXPECT_TRUE (presets.getChildFile (juce::String (name) + ".zuvok").existsAsFile()) << name;
    home.deleteRecursively();
}

namespace
{
struct ParamCase
{
    const char* name;
    float normalisedDefault, linearDefault;
    const char* text;
    bool discrete;
};

// Normalised defaults follow from the ranges: input 40/65, factor 1 at the top, speed 1 Hz on a 0.35
// skew. LV2 carries plain values, which its hosts map linearly; texts of discrete parameters travel
// as its scale points, other texts only through VST3.
const ParamCase params[] = {
    { "INPUT LEVEL", 40.0f / 65.0f, 40.0f / 65.0f, "0.0 dB", false },
    { "FEEDBACK", 0.5f, 0.5f, "0 %", false },
    { "DELAY RANGE", 0.6f, 0.6f, "DOUBLE", true },
    { "DELAY FACTOR", 1.0f, 1.0f, "x 1.00", false },
    { "WIDTH", 0.0f, 0.0f, "0 %", false },
    { "SPEED", std::pow (0.9f / 9.9f, 0.35f), 0.9f / 9.9f, "1.00 Hz", false },
    { "DELAY MIX", 0.5f, 0.5f, "SOURCE", false },
    { "INFINITE REPEAT", 0.0f, 0.0f, "Off", true },
    { "BUTTON JAM", 1.0f / 64.0f, 1.0f / 64.0f, "0", true },
    { "SIM STEREO", 1.0f, 1.0f, "On", true },
};
} // namespace

TEST_P (HostProcessor, tenParametersWithNamesDefaultsAndTexts)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    const bool vst3 = format() == HostFormat::vst3;

    // VST3 keeps the plug-in's order; JUCE's LV2 host lists the parameters in its own order, after
    // the wrapper's enable switch.
    const auto& all = p->getParameters();
    ASSERT_EQ (all.size(), 11);
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (params[i].name);
        auto* param = findParameter (*p, zuvok::parameterTable[i].id);
        ASSERT_NE (param, nullptr);
        if (vst3)
            EXPECT_EQ (param, all[i]);
        const auto expectedDefault = vst3 ? params[i].normalisedDefault : params[i].linearDefault;
        EXPECT_NEAR (param->getDefaultValue(), expectedDefault, 1e-4f);
        EXPECT_NEAR (param->getValue(), expectedDefault, 1e-4f);
        if (vst3 || params[i].discrete)
            EXPECT_EQ (param->getCurrentValueAsText(), params[i].text);
    }

    // Texts come from the plug-in's own formatting for values other than the default.
    EXPECT_EQ (findParameter (*p, "range")->getText (1.0f, 64), "ECHO LONG");
    EXPECT_EQ (findParameter (*p, "range")->getText (0.8f, 64), "ECHO SHORT");
    EXPECT_EQ (findParameter (*p, "jam_mask")->getText (42.0f / 64.0f, 64), "41");
    if (vst3)
    {
        EXPECT_EQ (findParameter (*p, "feedback")->getText (0.75f, 64), "+50 %");
        EXPECT_EQ (findParameter (*p, "input")->getText (0.0f, 64), "OFF");
    }
}

// An LV2 plug-in has a fixed set of ports, published for the default stereo layout; mono tracks
// are the LV2 host's business.
TEST_P (HostProcessor, acceptsMonoAndStereoButNotStereoToMono)
{
    const bool lv2 = format() == HostFormat::lv2;
    struct { int in, out; bool accepted; } cases[] = {
        { 1, 1, ! lv2 }, { 1, 2, ! lv2 }, { 2, 2, true }, { 2, 1, false }, { 2, 6, false },
    };

    auto p = load();
    ASSERT_NE (p, nullptr);
    p->releaseResources(); // a running plug-in is not asked; the host asks before activating

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (c.in));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (c.out));
        EXPECT_EQ (p->checkBusesLayoutSupported (layout), c.accepted) << c.in << " -> " << c.out;
    }
}

TEST_P (HostProcessor, stateSavedByOneInstanceRestoresIntoAnother)
{
    auto a = load();
    auto b = load();
    ASSERT_TRUE (a != nullptr && b != nullptr);

    setPlain (*a, "input", -12.5);
    setPlain (*a, "feedback", -0.5);
    setPlain (*a, "range", 5);
    setPlain (*a, "mix", 0.75);
    setPlain (*a, "jam_mask", 41);
    setPlain (*a, "sim_stereo", 0);
    setPlain (*a, "speed", 3.5);

    // An LV2 host hands parameter changes over with the next block, and hears back about a restored
    // state the same way; a host runs audio in between, and so does this one.
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    process (*a, silence);

    juce::MemoryBlock state;
    a->getStateInformation (state);
    b->setStateInformation (state.getData(), (int) state.getSize());
    silence.clear();
    process (*b, silence);

    for (const auto& info : zuvok::parameterTable)
        EXPECT_NEAR (findParameter (*b, info.id)->getValue(), findParameter (*a, info.id)->getValue(), 1e-6f) << info.id;
    EXPECT_NEAR (findParameter (*b, "speed")->getValue(), normalisedFor (*b, "speed", 3.5), 1e-4f);
    if (format() == HostFormat::vst3)
        EXPECT_EQ (findParameter (*b, "mix")->getCurrentValueAsText(), "+75 %");
}

TEST_P (HostProcessor, defaultSettingsPassAudioThroughUnchanged)
{
    for (int channels : { 1, 2 })
    {
        if (channels == 1 && format() == HostFormat::lv2)
            continue; // stereo ports only
        auto p = load (channels, channels);
        ASSERT_NE (p, nullptr);

        juce::AudioBuffer<float> buffer (channels, 512), original;
        juce::Random random (42);
        for (int block = 0; block < 8; ++block)
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
            original.makeCopyOf (buffer);
            process (*p, buffer);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i)) << ch << ":" << i;
        }
    }
}
