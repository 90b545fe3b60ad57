#pragma once

#include <juce_core/juce_core.h>

// Reading XML that comes from outside: host state blocks and preset files.
namespace zuvok::xml
{
// Text JUCE 7's XML parser cannot be trusted with: it steps past the end of text that is not
// valid UTF-8, and loops for ever on a processing instruction followed by text inside an element.
// Our documents carry at most the leading XML declaration.
inline bool isSafeToParse (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (utf8, (int) std::strlen (utf8)))
        return false;

    auto rest = text.trimStart();
    if (rest.startsWith ("<?"))
    {
        const int end = rest.indexOf ("?>");
        if (end < 0)
            return false;
        rest = rest.substring (end + 2);
    }
    return ! rest.contains ("<?");
}

inline std::unique_ptr<juce::XmlElement> parseText (const juce::String& text)
{
    if (! isSafeToParse (text))
        return {};
    return juce::parseXML (text);
}

// A preset file's document element. Read as text, so nothing outside the file is fetched.
inline std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    return parseText (file.loadFileAsString());
}

// The document inside a host state block: "VC2!", the text's byte count, the text (the framework's
// binary XML block), or nothing when the block is not one.
inline std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};

    return parseText (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length)));
}
} // namespace zuvok::xml
