// The values an LV2 host writes to the parameters' control ports, block after block: whatever the
// bytes (a parameter's index and four bytes of float each), no crash, every value stays finite and
// within its range, a value that is not a finite number changes nothing, and what was taken saves
// in a form that is taken again.

#include "FuzzEntry.h"
#include "FuzzRig.h"
#include "plugin/Lv2Ports.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static FuzzRig rig;
    rig.reset();
    std::array<float, zuvok::numParameters> lastSeen {};
    for (int i = 0; i < zuvok::numParameters; ++i)
        lastSeen[(size_t) i] = rig.values()[(size_t) i];

    for (size_t at = 0; at + 5 <= size; at += 5)
    {
        const auto index = (size_t) (data[at] % zuvok::numParameters);
        float value;
        std::memcpy (&value, data + at + 1, sizeof (value));
        const auto before = rig.values();
        const bool taken = zuvok::lv2::applyPortValue (*rig.processor->getParameters()[(int) index], value, lastSeen[index]);
        rig.check (taken, before);
    }

    rig.checkRoundTrip ([&] { return rig.stateBlock(); },
                        [&] (const juce::MemoryBlock& block)
                        {
                            rig.processor->setStateInformation (block.getData(), (int) block.getSize());
                            return true;
                        });
    return 0;
}
