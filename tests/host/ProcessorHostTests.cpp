// The built bundle as a DAW sees it: identity, parameters, layouts, state and audio.

#include "ZuvokHost.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace zuvoktest;

TEST (HostIdentity, describesTheEffect)
{
    auto d = describe();
    ASSERT_NE (d, nullptr) << "no plug-in found in " << bundle().getFullPathName();
    EXPECT_EQ (d->name, "ZUVOK");
    EXPECT_EQ (d->manufacturerName, "PLIMO Audio Research");
    EXPECT_EQ (d->category, "Fx|Delay");
    EXPECT_EQ (d->version, "0.1.19");
    EXPECT_EQ (d->pluginFormatName, "VST3");
    EXPECT_FALSE (d->isInstrument);
    EXPECT_EQ (d->numInputChannels, 2);
    EXPECT_EQ (d->numOutputChannels, 2);
}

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

namespace
{
struct ParamCase
{
    const char* name;
    float normalisedDefault;
    const char* text;
};

// Normalised defaults follow from the ranges: input 40/65, factor 1 at the top, speed 1 Hz on a 0.35 skew.
const ParamCase params[] = {
    { "INPUT LEVEL", 40.0f / 65.0f, "0.0 dB" },
    { "FEEDBACK", 0.5f, "0 %" },
    { "DELAY RANGE", 0.6f, "DOUBLE" },
    { "DELAY FACTOR", 1.0f, "x 1.00" },
    { "WIDTH", 0.0f, "0 %" },
    { "SPEED", std::pow (0.9f / 9.9f, 0.35f), "1.00 Hz" },
    { "DELAY MIX", 0.5f, "SOURCE" },
    { "INFINITE REPEAT", 0.0f, "Off" },
    { "BUTTON JAM", 1.0f / 64.0f, "0" },
    { "SIM STEREO", 1.0f, "On" },
};
} // namespace

TEST (HostParameters, tenParametersWithNamesDefaultsAndTexts)
{
    auto p = loadZuvok();
    ASSERT_NE (p, nullptr);

    const auto& all = p->getParameters();
    ASSERT_GE (all.size(), 10);
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (params[i].name);
        EXPECT_EQ (all[i]->getName (64), params[i].name);
        EXPECT_NEAR (all[i]->getDefaultValue(), params[i].normalisedDefault, 1e-4f);
        EXPECT_NEAR (all[i]->getValue(), params[i].normalisedDefault, 1e-4f);
        EXPECT_EQ (all[i]->getCurrentValueAsText(), params[i].text);
    }

    // Texts come from the plug-in's own formatting for values other than the default.
    EXPECT_EQ (findParameter (*p, "feedback")->getText (0.75f, 64), "+50 %");
    EXPECT_EQ (findParameter (*p, "input")->getText (0.0f, 64), "OFF");
    EXPECT_EQ (findParameter (*p, "range")->getText (1.0f, 64), "ECHO LONG");
}

TEST (HostLayouts, acceptsMonoAndStereoButNotStereoToMono)
{
    struct { int in, out; bool accepted; } cases[] = {
        { 1, 1, true }, { 1, 2, true }, { 2, 2, true }, { 2, 1, false }, { 2, 6, false },
    };

    auto p = loadZuvok();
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

TEST (HostState, stateSavedByOneInstanceRestoresIntoAnother)
{
    auto a = loadZuvok();
    auto b = loadZuvok();
    ASSERT_TRUE (a != nullptr && b != nullptr);

    setPlain (*a, "input", -12.5);
    setPlain (*a, "feedback", -0.5);
    setPlain (*a, "range", 5);
    setPlain (*a, "mix", 0.75);
    setPlain (*a, "jam_mask", 41);
    setPlain (*a, "sim_stereo", 0);

    juce::MemoryBlock state;
    a->getStateInformation (state);
    b->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (b->getParameters()[i]->getValue(), a->getParameters()[i]->getValue(), 1e-6f)
            << a->getParameters()[i]->getName (64);
    EXPECT_EQ (findParameter (*b, "mix")->getCurrentValueAsText(), "+75 %");
}

TEST (HostAudio, defaultSettingsPassAudioThroughUnchanged)
{
    for (int channels : { 1, 2 })
    {
        auto p = loadZuvok (48000.0, 512, channels, channels);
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
