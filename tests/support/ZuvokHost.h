#pragma once

// Loads the built ZUVOK.vst3 bundle through JUCE's VST3 hosting, the way a DAW does.

#include <juce_audio_processors/juce_audio_processors.h>

#include "ZuvokParameters.h"

#include <memory>

namespace zuvoktest
{
// The bundle in the build tree: .../ZUVOK.vst3/Contents/<arch>/ZUVOK.so -> .../ZUVOK.vst3
inline juce::File bundle()
{
    return juce::File (ZUVOK_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

inline std::unique_ptr<juce::PluginDescription> describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle().getFullPathName());
    if (types.isEmpty())
        return {};
    return std::make_unique<juce::PluginDescription> (*types[0]);
}

// A fresh instance, prepared for the given rate and block size with the given layout.
inline std::unique_ptr<juce::AudioPluginInstance> loadZuvok (double sampleRate = 48000.0, int blockSize = 512,
                                                            int inputChannels = 2, int outputChannels = 2)
{
    auto description = describe();
    if (description == nullptr)
        return {};

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);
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

inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& id)
{
    const int index = zuvok::parameterIndex (id.toRawUTF8());
    return index >= 0 ? p.getParameters()[index] : nullptr;
}

inline float normalisedFor (juce::AudioProcessor&, const juce::String& id, double plain)
{
    return zuvok::normalise (*zuvok::findParameterSpec (id.toRawUTF8()), (float) plain);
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
