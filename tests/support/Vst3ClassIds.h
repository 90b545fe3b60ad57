#pragma once

// How JUCE's VST3 hosting names a component class, for checking a class ID that a file holds.

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace zuvoktest
{
// JUCE's VST3 hosting identifies a component class by this hash of its 16 bytes (as signed chars),
// as they lie in memory: on Windows the first three fields are little-endian (the COM layout).
inline int hashOfClassId (const std::string& hex)
{
    std::vector<int> order { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    if ((juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0)
        order = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
    juce::uint32 value = 0;
    for (auto i : order)
        value = value * 31 + (juce::uint32) (char) std::stoi (hex.substr ((size_t) (2 * i), 2), nullptr, 16);
    return (int) value;
}
} // namespace zuvoktest
