#pragma once

// State blocks as hosts hand them over, sound or crafted: the plug-in's XML block, and the trailer
// JUCE's VST3 wrapper appends to it (eight zero bytes, a serialised value tree, its byte count as a
// little-endian 64-bit number, "JUCEPrivateData").

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <string>

namespace zuvoktest
{
// "VC2!", the byte count, the given bytes (which need not be valid text) and a zero byte.
inline juce::MemoryBlock xmlStateBlock (const std::string& xml)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    out.flush();
    return block;
}

// A state wrapped by the wrapper's trailer, whose declared size is the private data's own unless given.
inline juce::MemoryBlock withTrailer (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData,
                                      juce::int64 declaredSize = -1)
{
    juce::MemoryBlock block (state);
    juce::MemoryOutputStream out (block, true);
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 (declaredSize >= 0 ? declaredSize : (juce::int64) privateData.getSize());
    out << "JUCEPrivateData";
    out.flush();
    return block;
}

// The private data the wrapper writes: a tree holding the host-side bypass.
inline juce::MemoryBlock bypassPrivateData (bool bypassed)
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", bypassed, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Private data whose tree is nested the given number of levels deep.
inline juce::MemoryBlock nestedPrivateData (int levels)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < levels; ++i)
    {
        out.writeString ("t");
        out.writeCompressedInt (0); // properties
        out.writeCompressedInt (i + 1 < levels ? 1 : 0); // children
    }
    return out.getMemoryBlock();
}

// A state setting "mix" to 1 that also nests unknown elements the given number of levels deep.
inline std::string nestedStateXml (int levels)
{
    std::string xml = "<ZUVOK><PARAM id=\"mix\" value=\"1\"/>";
    for (int i = 0; i < levels; ++i)
        xml += "<a>";
    for (int i = 0; i < levels; ++i)
        xml += "</a>";
    return xml + "</ZUVOK>";
}

// A state setting "mix" to 1 through an attribute that uses an internal entity the given number of times.
inline std::string entityStateXml (int uses, int entityBytes)
{
    std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE ZUVOK [<!ENTITY e \"" + std::string ((size_t) entityBytes, 'x')
                      + "\">]><ZUVOK><PARAM id=\"mix\" value=\"1\" note=\"";
    for (int i = 0; i < uses; ++i)
        xml += "&e;";
    return xml + "\"/></ZUVOK>";
}

// The parameter values in a state block as JUCE's base64 text carries it (an LV2 state string, the
// standalone app's saved state); empty when the text is not such a block.
inline std::map<juce::String, double> parametersInStateText (const juce::String& base64)
{
    std::map<juce::String, double> values;
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (base64) || block.getSize() <= 8
        || juce::ByteOrder::littleEndianInt (block.getData()) != 0x21324356)
        return values;
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
    if (length > block.getSize() - 8)
        return values;
    if (auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) length)))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
    return values;
}

// The parameter values the plug-in itself holds, from the state an LV2 host keeps (Turtle, from
// lilv): its state text is the string literal that starts with a byte count and a dot.
inline std::map<juce::String, double> parametersInLv2State (const juce::MemoryBlock& turtle)
{
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (turtle.getData()), (int) turtle.getSize());
    for (auto rest = text.fromFirstOccurrenceOf ("\"", false, false); rest.isNotEmpty();
         rest = rest.fromFirstOccurrenceOf ("\"", false, false).fromFirstOccurrenceOf ("\"", false, false))
    {
        const auto literal = rest.upToFirstOccurrenceOf ("\"", false, false);
        if (literal.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789") && literal.indexOfChar ('.') > 0)
            return parametersInStateText (literal);
    }
    return {};
}
} // namespace zuvoktest
