// The factory presets: their values and the exact bytes of their files.
#include "state/FactoryPresets.h"

#include "platform/Files.h"

namespace zuvok::factory
{
juce::String presetText (const FactoryPreset& preset)
{
    const auto paramLine = [] (const char* id, const char* value)
    { return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>"; };

    juce::String body;
    for (int i = 0; i < numParameters; ++i)
        body += paramLine (zuvok::parameterTable[i].id, preset.values[i]);

    return "<ZUVOK>" + body + "</ZUVOK>\n";
}

void install (const juce::File& folder)
{
    for (const auto& preset : presets)
    {
        const auto file = folder.getChildFile (juce::String (preset.name) + ".zuvok");

        // The shipped bytes: 8-bit text with CR LF line ends.
        const auto text = presetText (preset).replace ("\n", "\r\n");
        const juce::MemoryBlock wanted (text.toRawUTF8(), text.getNumBytesAsUTF8());

        // Only a regular file no longer than the shipped one is read; anything else under the name
        // (a directory, a FIFO, a device) is left alone by the write, which goes through a
        // temporary file and leaves the old file as it was when it fails. Failures stay silent.
        const auto current = zuvok::platform::files::readRegularFile (file, wanted.getSize());
        if (current.has_value() && *current == wanted)
            continue;

        (void) zuvok::platform::files::replaceRegularFile (file, wanted.getData(), wanted.getSize());
    }
}
} // namespace zuvok::factory
