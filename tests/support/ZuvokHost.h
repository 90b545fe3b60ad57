#pragma once

// Loads the built ZUVOK bundles through JUCE's VST3 and LV2 hosting, the way a DAW does.

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/ZuvokParameters.h"

#include <algorithm>
#include <memory>
#include <ostream>

namespace zuvoktest
{
enum class HostFormat
{
    vst3,
    lv2
};

inline const char* nameOf (HostFormat f) { return f == HostFormat::vst3 ? "VST3" : "LV2"; }
inline std::ostream& operator<< (std::ostream& os, HostFormat f) { return os << nameOf (f); }

// The bundles in the build tree: .../ZUVOK.vst3/Contents/<arch>/ZUVOK.so -> .../ZUVOK.vst3,
// and .../ZUVOK.lv2/libZUVOK.so -> .../ZUVOK.lv2.
inline juce::File bundle (HostFormat f = HostFormat::vst3)
{
    if (f == HostFormat::lv2)
        return juce::File (ZUVOK_LV2_BINARY_DIR);
    return juce::File (ZUVOK_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

// A format that sees the bundle in the build tree. The LV2 host finds plug-ins by URI in the
// directories it has been told to search, never the user's own ~/.lv2 (HOME is a temporary one).
inline std::unique_ptr<juce::AudioPluginFormat> makeFormat (HostFormat f)
{
    if (f == HostFormat::vst3)
        return std::make_unique<juce::VST3PluginFormat>();

    auto lv2 = std::make_unique<juce::LV2PluginFormat>();
    lv2->searchPathsForPlugins (juce::FileSearchPath (bundle (f).getParentDirectory().getFullPathName()), false, false);
    return lv2;
}

// What JUCE 7.0.5's VST3 hosting takes as the plug-in's file: the bundle, except on Windows, where
// it wants the module inside.
inline juce::String identifierOf (HostFormat f)
{
    if (f == HostFormat::lv2)
        return ZUVOK_LV2_URI;
    if ((juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0)
        return juce::File (ZUVOK_VST3_BINARY_DIR).getChildFile ("ZUVOK.vst3").getFullPathName();
    return bundle (f).getFullPathName();
}

inline std::unique_ptr<juce::PluginDescription> describe (HostFormat f = HostFormat::vst3)
{
    auto format = makeFormat (f);
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, identifierOf (f));
    if (types.isEmpty())
        return {};
    return std::make_unique<juce::PluginDescription> (*types[0]);
}

// A fresh instance, prepared for the given rate and block size with the given layout.
inline std::unique_ptr<juce::AudioPluginInstance> loadZuvok (HostFormat f, double sampleRate = 48000.0,
                                                            int blockSize = 512, int inputChannels = 2,
                                                            int outputChannels = 2)
{
    auto format = makeFormat (f);
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, identifierOf (f));
    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        return {};

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputChannels));
    if (! instance->setBusesLayout (layout))
        return {};

    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

inline std::unique_ptr<juce::AudioPluginInstance> loadZuvok (double sampleRate = 48000.0, int blockSize = 512,
                                                            int inputChannels = 2, int outputChannels = 2)
{
    return loadZuvok (HostFormat::vst3, sampleRate, blockSize, inputChannels, outputChannels);
}

// Found by name: a VST3 host lists the parameters in the plug-in's order, an LV2 host in its own.
inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& id)
{
    const auto* info = zuvok::findParameterInfo (id.toRawUTF8());
    if (info == nullptr)
        return nullptr;
    for (auto* param : p.getParameters())
        if (param->getName (64) == info->name)
            return param;
    return nullptr;
}

// VST3 hosts see the plug-in's own normalisation, skew included; an LV2 host knows only the plain
// range and maps it linearly.
inline float normalisedFor (juce::AudioProcessor& p, const juce::String& id, double plain)
{
    const auto& info = *zuvok::findParameterInfo (id.toRawUTF8());
    auto* instance = dynamic_cast<juce::AudioPluginInstance*> (&p);
    if (instance != nullptr && instance->getPluginDescription().pluginFormatName == "LV2")
        return (float) std::clamp ((plain - info.min) / (info.max - info.min), 0.0, 1.0);
    return zuvok::normalise (info, (float) plain);
}

// Sets a parameter to a plain value as one complete host gesture.
inline void setPlain (juce::AudioProcessor& p, const juce::String& id, double plain)
{
    if (auto* param = findParameter (p, id))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (normalisedFor (p, id, plain));
        param->endChangeGesture();
    }
}

// The component's own state block as the host keeps it in a project (inside JUCE's host XML).
inline juce::MemoryBlock componentState (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock hostState, block;
    p.getStateInformation (hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());
    return block;
}

// Hands the component exactly these bytes, as a host reopening a project does.
inline void setComponentState (juce::AudioPluginInstance& p, const juce::MemoryBlock& block)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    p.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

// Runs one block through the instance.
inline void process (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace zuvoktest
