// Preset files read from the preset directory: the loader's path, from the file on disk.

#include "FuzzRig.h"
#include "ZuvokXml.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static FuzzRig rig;
    static const auto file = rig.processor->presetDir.getChildFile ("fuzz.zuvok");

    rig.reset();
    const auto before = rig.values();

    file.replaceWithData (data, size);
    bool accepted = false;
    if (auto xml = zuvok::xml::parseFile (file))
        accepted = rig.processor->restoreParameters (*xml);

    rig.check (accepted, before);
    return 0;
}
