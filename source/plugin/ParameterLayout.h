// The parameters as JUCE's value tree state holds them, made from the parameter table.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/ParameterTexts.h"
#include "params/ZuvokParameters.h"

#include <optional>

// The parameters as JUCE's value tree state holds them, made from the parameter table.
namespace zuvok
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// A continuous parameter whose texts can be typed back, as can bare numbers in their units.
class TypedParameter final : public juce::AudioParameterFloat
{
public:
    explicit TypedParameter (const ParameterInfo&);

    // The normalised value a typed text stands for, or nothing for a text that is no value or a
    // value beyond the ends.
    std::optional<float> normalisedForText (const juce::String& text) const;

    // A host's text that is no value leaves the parameter where it is.
    float getValueForText (const juce::String& text) const override;

private:
    const text::ValueFunction read;
};
} // namespace zuvok
