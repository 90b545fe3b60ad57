// Screening and reading of XML from outside: host states, preset files, the app's settings.
#pragma once

#include <juce_core/juce_core.h>

#include "platform/Files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading XML that comes from outside: host state blocks, preset files and the app's settings.
namespace zuvok::xml
{
// Bounds far beyond anything the plug-in writes (a state or preset is under 1 KB: eleven elements,
// two levels, two attributes per PARAM and a few on the root), so that no document can make the
// reader recurse deeply, expand text or carry unbounded baggage into every later save.
constexpr size_t maxDocumentBytes = 256 * 1024;
constexpr int maxDepth = 32;
constexpr int maxElements = 512;
constexpr size_t maxAttributes = 256; // on any one element

struct Bounds
{
    size_t documentBytes = maxDocumentBytes;
    int depth = maxDepth;
    int elements = maxElements;
    size_t attributes = maxAttributes;
};

// The number a value's text holds, as documents from outside may hold it: plain decimal or
// exponent notation with a finite value, read exactly and whatever the locale (JUCE's reader keeps
// the exponent in an int, which a long one overflows: 1e4294967297 read as 10). An exponent has at
// most five digits.
inline std::optional<double> finiteNumberIn (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto exponent = trimmed.fromFirstOccurrenceOf ("e", false, true).trimCharactersAtStart ("+-").trimCharactersAtStart ("0");
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789+-.eE") || exponent.length() > 5)
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    const char* first = utf8.data();
    if (*first == '+' && first[1] != '-')
        ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars (first, utf8.data() + utf8.size(), value);
    if (error != std::errc() || end != utf8.data() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

inline bool isFiniteNumber (const juce::String& text) { return finiteNumberIn (text).has_value(); }

// A value as the plug-in writes it: the shortest text that reads back as exactly this float, in any
// locale.
inline juce::String numberText (float value)
{
    char text[32];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    return juce::String (text, (size_t) (end - text));
}

// The shape of a document, checked before JUCE 7's parser sees it: the parser recurses once per
// level (a deep document overflows the stack), expands entities a DOCTYPE declares (a small
// document can grow a thousandfold), and keeps duplicate attributes (the value tree then holds a
// different value from the one the parameter took). Refuses any declaration but comments and CDATA,
// duplicate or malformed attributes, and documents beyond the bounds above.
inline bool hasSafeShape (std::string_view text, const Bounds& bounds = {})
{
    if (text.size() > bounds.documentBytes)
        return false;

    constexpr auto npos = std::string_view::npos;
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };

    size_t i = 0;
    const auto startsWith = [&] (std::string_view s) { return text.compare (i, s.size(), s) == 0; };
    const auto skipPast = [&] (std::string_view end)
    {
        const auto at = text.find (end, i);
        i = at == npos ? npos : at + end.size();
        return at != npos;
    };
    const auto skipSpaces = [&]
    {
        while (i < text.size() && isSpace (text[i]))
            ++i;
    };

    int depth = 0, elements = 0;
    std::vector<std::string_view> names;

    while ((i = text.find ('<', i)) != npos)
    {
        ++i;
        if (startsWith ("?"))
        {
            if (! skipPast ("?>"))
                return false;
            continue;
        }
        if (startsWith ("!--"))
        {
            if (! skipPast ("-->"))
                return false;
            continue;
        }
        if (startsWith ("![CDATA["))
        {
            if (! skipPast ("]]>"))
                return false;
            continue;
        }
        if (startsWith ("!")) // DOCTYPE, ENTITY and every other declaration
            return false;
        if (startsWith ("/"))
        {
            if (--depth < 0 || ! skipPast (">"))
                return false;
            continue;
        }

        if (++elements > bounds.elements)
            return false;

        while (i < text.size() && ! isSpace (text[i]) && text[i] != '/' && text[i] != '>')
            ++i;

        names.clear();
        for (;;)
        {
            skipSpaces();
            if (i >= text.size())
                return false;
            if (text[i] == '>')
            {
                ++i;
                if (++depth > bounds.depth)
                    return false;
                break;
            }
            if (text[i] == '/')
            {
                if (! startsWith ("/>"))
                    return false;
                i += 2;
                break;
            }

            const auto nameStart = i;
            while (i < text.size() && ! isSpace (text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/')
                ++i;
            if (i == nameStart || names.size() == bounds.attributes)
                return false;
            names.push_back (text.substr (nameStart, i - nameStart));

            skipSpaces();
            if (i >= text.size() || text[i] != '=')
                return false;
            ++i;
            skipSpaces();
            if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
                return false;
            const auto closing = text.find (text[i], i + 1);
            if (closing == npos)
                return false;
            i = closing + 1;
        }

        std::sort (names.begin(), names.end());
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return false;
    }
    return true;
}

// Text JUCE 7's XML parser cannot be trusted with: it steps past the end of text that is not
// valid UTF-8, and loops for ever on a processing instruction followed by text inside an element.
// Our documents carry at most the leading XML declaration.
inline bool isSafeToParse (const juce::String& text, const Bounds& bounds = {})
{
    const auto* utf8 = text.toRawUTF8();
    const auto bytes = std::strlen (utf8);
    if (bytes > bounds.documentBytes || ! juce::CharPointer_UTF8::isValidString (utf8, (int) bytes))
        return false;

    auto rest = text.trimStart();
    if (rest.startsWith ("<?"))
    {
        const int end = rest.indexOf ("?>");
        if (end < 0)
            return false;
        rest = rest.substring (end + 2);
    }
    return ! rest.contains ("<?") && hasSafeShape ({ utf8, bytes }, bounds);
}

inline std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, const Bounds& bounds = {})
{
    if (! isSafeToParse (text, bounds))
        return {};
    return juce::parseXML (text);
}

// A preset file's document element. Only a regular file within the size bound is read, and read as
// text, so nothing outside the file is fetched and a FIFO or device never blocks or floods.
inline std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Bounds& bounds = {})
{
    const auto bytes = zuvok::platform::files::readRegularFile (file, bounds.documentBytes);
    if (! bytes.has_value())
        return {};
    return parseText (juce::String::createStringFromData (bytes->getData(), (int) bytes->getSize()), bounds);
}

// Writes a document as a user preset file (the default text format) without ever leaving a partial
// file: false when it could not be written whole, with any old file left as it was.
inline bool writeFile (const juce::XmlElement& xml, const juce::File& file)
{
    juce::MemoryOutputStream out;
    xml.writeTo (out);
    return zuvok::platform::files::replaceRegularFile (file, out.getData(), out.getDataSize());
}

// The document inside a host state block: "VC2!", the text's byte count, the text (the framework's
// binary XML block), or nothing when the block is not one.
inline std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length == 0 || length > maxDocumentBytes)
        return {};

    return parseText (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, (int) length)));
}
} // namespace zuvok::xml
