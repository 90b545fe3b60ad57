// Host state blocks: whatever the bytes, no crash, no hang, and a refused block changes nothing.

#include "FuzzRig.h"
#include "ZuvokXml.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static FuzzRig rig;
    rig.reset();
    const auto before = rig.values();

    const int length = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max());
    auto xml = zuvok::xml::parseStateBlock (data, length);
    const bool accepted = xml != nullptr && xml->hasTagName ("ZUVOK");

    rig.processor->setStateInformation (data, length);
    rig.check (accepted, before);

    // Whatever was restored must still save.
    juce::MemoryBlock saved;
    rig.processor->getStateInformation (saved);
    if (saved.getSize() <= 9)
        std::abort();
    return 0;
}
