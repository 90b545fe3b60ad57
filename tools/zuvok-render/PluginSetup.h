// zuvok-render: loading the plug-in bundle and setting its preset and parameters.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in side of a render: finding and loading the bundle, and the parameter values a
// --preset and the --set options give it. Everything here runs on the message thread.

// The bundle --plugin names, or else the first of the places defaultBundlePlaces() lists that
// holds one; a Failure when there is none, or when its code could come from another user.
juce::File bundleToLoad (const juce::File& chosen);

// The bundle's plug-in, or a Failure.
juce::PluginDescription describePlugin (const juce::File& bundle);

// A new instance that is ZUVOK, or a Failure.
std::unique_ptr<juce::AudioPluginInstance> createPlugin (juce::AudioPluginFormat& format, const juce::PluginDescription& description,
                                                         double sampleRate, int blockSize);

// Normalised values by parameter index, in the order they are applied.
using ParameterValues = std::vector<std::pair<int, float>>;

// The file --preset names: a .zuvok file, or a preset by name, or a Failure. Factory presets are
// the files the plug-in writes into the user's preset folder when it is created, so one instance
// must exist before this runs.
juce::File presetFile (const juce::String& preset);

// What the preset file (none when it is juce::File()) and then each --set ID=VALUE ask for; a
// Failure names the first thing that is refused.
ParameterValues resolveSettings (const juce::File& preset, const juce::StringArray& assignments);

void applySettings (juce::AudioPluginInstance& plugin, const ParameterValues& values);

void listParameters (juce::AudioPluginInstance& plugin);
