// The longest block the plug-in keeps storage for, whatever a host announces.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zuvok::blocks
{
// Hosts announce a maximum block length, and the processor and JUCE's wrappers sized their
// storage by it: an LV2 host announcing 10^8 samples made them take 3 GB. Storage stops here; a
// longer block runs in pieces of this length, which sounds exactly the same.
constexpr int maxPrepared = 16384;

// The length to prepare for a host's announced maximum (which may be anything a host sends).
constexpr int capped (std::int64_t announced) noexcept
{
    return (int) std::min<std::int64_t> (announced, maxPrepared);
}
} // namespace zuvok::blocks
