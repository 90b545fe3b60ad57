// Host state blocks, as the VST3 wrapper hands them on (its private-data trailer included): whatever
// the bytes, no crash, no hang, and a refused block changes nothing, bypass included.

#include "FuzzRig.h"
#include "ZuvokHostState.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static FuzzRig rig;
    rig.reset();
    const auto before = rig.values();

    bool bypassSet = false;
    const bool accepted = zuvok::hoststate::restore (*rig.processor, data, size, [&] (bool) { bypassSet = true; });
    if (bypassSet && ! accepted)
    {
        std::fprintf (stderr, "bypass set by a refused block\n");
        std::abort();
    }
    rig.check (accepted, before);

    // Whatever was restored must still save.
    juce::MemoryBlock saved;
    rig.processor->getStateInformation (saved);
    if (saved.getSize() <= 9)
        std::abort();
    return 0;
}
