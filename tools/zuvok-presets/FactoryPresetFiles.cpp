// The factory presets written as LV2 presets and VST3 preset files.
#include "FactoryPresetFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zuvok::factory
{
juce::MemoryBlock stateBlock (const FactoryPreset& preset)
{
    juce::MemoryBlock block;
    if (auto xml = juce::parseXML (presetText (preset)))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::String slugOf (const FactoryPreset& preset)
{
    return juce::String (preset.name).toLowerCase().replaceCharacter (' ', '-');
}

namespace
{
juce::String presetUri (const juce::String& pluginUri, const FactoryPreset& preset)
{
    return "<" + pluginUri + ":factory-" + slugOf (preset) + ">";
}

constexpr const char* prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                 "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                 "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
// The parameters' values for their control ports, which hosts show and keep as their own. Each is
// written as a decimal: lilv reads "1" as an integer, which hosts do not take for a control port.
juce::String portValues (const FactoryPreset& preset)
{
    juce::String ttl ("\tlv2:port ");
    for (int i = 0; i < numParameters; ++i)
    {
        auto value = juce::String (juce::String (preset.values[i]).getDoubleValue());
        if (! value.containsAnyOf (".e"))
            value << ".0";
        ttl << (i == 0 ? "[\n" : " , [\n")
            << "\t\tlv2:symbol \"" << parameterTable[i].id << "\" ;\n"
            << "\t\tpset:value " << value << "\n\t]";
    }
    return ttl + " ;\n";
}
} // namespace

juce::String lv2PresetsTtl (const juce::String& pluginUri)
{
    juce::String ttl (prefixes);
    for (const auto& preset : presets)
        ttl << "\n" << presetUri (pluginUri, preset) << "\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label \"" << preset.name << "\" ;\n"
            << portValues (preset)
            << "\tstate:state [\n"
            << "\t\t<" << pluginUri << ":StateString> \"" << stateBlock (preset).toBase64Encoding() << "\"\n"
            << "\t] .\n";
    return ttl;
}

juce::String lv2ManifestEntries (const juce::String& pluginUri)
{
    juce::String ttl;
    for (const auto& preset : presets)
        ttl << "\n" << presetUri (pluginUri, preset) << "\n"
            << "\ta pset:Preset ;\n"
            << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
            << "\trdfs:label \"" << preset.name << "\" ;\n"
            << "\trdfs:seeAlso <presets.ttl> .\n";
    return ttl;
}

juce::String vst3ComponentClassId (juce::uint32 manufacturerCode, juce::uint32 pluginCode)
{
    // JUCE's component class: 0xABCDEF01, 0x9182FAEB, then the two codes, each written big-endian.
    juce::String id;
    for (auto word : { (juce::uint32) 0xABCDEF01, (juce::uint32) 0x9182FAEB, manufacturerCode, pluginCode })
        id << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
    return id;
}

juce::MemoryBlock vst3PresetFile (const FactoryPreset& preset, const juce::String& classId)
{
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto state = stateBlock (preset);

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerSize + (juce::int64) state.getSize()); // where the chunk list starts
    out.write (state.getData(), state.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) state.getSize());
    return out.getMemoryBlock();
}
} // namespace zuvok::factory
