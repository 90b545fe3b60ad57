// The LV2 client's reading of a parameter's control port, once per block (compiled into the
// adjusted client, cmake/ZuvokLv2ControlPorts.cmake, and fuzzed on its own).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace zuvok::lv2
{
// A port value the host changed since the last block sets the parameter, at its plain value
// (which the parameter keeps within its range); one the host left alone, or that is not a finite
// number, changes nothing. `lastSeen` is the value read the time before; true when the value was
// the host's change.
inline bool applyPortValue (juce::AudioProcessorParameter& param, float value, float& lastSeen) noexcept
{
    if (! std::isfinite (value) || value == lastSeen)
        return false;

    lastSeen = value;
    const auto scaled = [&]
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&param))
            return ranged->convertTo0to1 (value);
        return juce::jlimit (0.0f, 1.0f, value);
    }();

    if (scaled != param.getValue())
        param.setValueNotifyingHost (scaled);
    return true;
}
} // namespace zuvok::lv2
