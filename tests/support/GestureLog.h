#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <utility>
#include <vector>

namespace zuvoktest
{
// Records, in order, the gestures and value changes one parameter reports to its listeners.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    explicit GestureLog (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~GestureLog() override { param.removeListener (this); }

    void parameterValueChanged (int, float) override { events.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    // The events so far, forgetting them.
    std::vector<std::string> take() { return std::exchange (events, {}); }

    juce::AudioProcessorParameter& param;
    std::vector<std::string> events;
};

inline const std::vector<std::string> oneGesture { "begin", "value", "end" };
} // namespace zuvoktest
