#pragma once

// Loads the built ZUVOK.vst3 bundle through JUCE's VST3 hosting, the way a DAW does.

#include <juce_audio_processors/juce_audio_processors.h>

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

// The plug-in's parameters in host order; VST3 hides the string IDs behind numeric ones.
inline const juce::StringArray& parameterIds()
{
    static const juce::StringArray ids { "input", "feedback", "range", "factor", "width",
                                         "speed", "mix", "infinite", "jam_mask", "sim_stereo" };
    return ids;
}

inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& p, const juce::String& id)
{
    const int index = parameterIds().indexOf (id);
    return index >= 0 ? p.getParameters()[index] : nullptr;
}

// Normalised value for a plain one, using the plug-in's own text-to-value conversion.
inline float normalisedFor (juce::AudioProcessor& p, const juce::String& id, double plain)
{
    auto* param = findParameter (p, id);
    if (id == "range") // a choice parses its choice texts, not numbers
        return (float) (plain / 5.0);
    return param->getValueForText (juce::String (plain, 6));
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

// Runs one block through the instance.
inline void process (juce::AudioPluginInstance& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}
} // namespace zuvoktest
