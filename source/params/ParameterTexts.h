// The texts of the parameters' values, as hosts and the panel show them.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The texts hosts and the panel show for the parameters' values.
namespace zuvok::text
{
juce::String inputText (float v, int maxLength = 0);
juce::String pct100 (float v, int maxLength = 0);
juce::String factorText (float v, int maxLength = 0);
juce::String widthText (float v, int maxLength = 0);
juce::String speedText (float v, int maxLength = 0);
juce::String mixText (float v, int maxLength = 0);

using TextFunction = juce::String (*) (float, int);

// The text function of a continuous parameter, by its ID.
TextFunction textFunctionFor (const juce::String& id);

// Typed texts read back into plain values: each reads the texts of its text function above, and
// bare numbers in the units that text shows ("30" is +30 % for a percent text, "-3" is -3.0 dB).
// A number may be beyond the ends (the parameter refuses it); a text that is no number gives
// nothing.
std::optional<float> inputValue (const juce::String& text);
std::optional<float> pct100Value (const juce::String& text);
std::optional<float> factorValue (const juce::String& text);
std::optional<float> speedValue (const juce::String& text);
std::optional<float> mixValue (const juce::String& text);

using ValueFunction = std::optional<float> (*) (const juce::String&);

// The value function of a continuous parameter, by its ID.
ValueFunction valueFunctionFor (const juce::String& id);
} // namespace zuvok::text
