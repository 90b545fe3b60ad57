#pragma once

#include "PluginProcessor.h"

// Placeholder editor until the panel lands: an empty window of the panel's size.
class ZuvokAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZuvokAudioProcessorEditor (ZuvokAudioProcessor& p) : juce::AudioProcessorEditor (p)
    {
        setSize (1280, 228);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};
