// Screening of the standalone app's settings file before JUCE reads it.
#include "state/ZuvokSettingsFile.h"

#include "platform/Files.h"
#include "state/ZuvokStateText.h"

#include <cstring>

namespace zuvok::settings
{
namespace files = platform::files;

namespace
{
// The values the app keeps there that JUCE reads back as XML (the audio device setup), and the
// plug-in's state.
bool isXmlValue (const juce::String& value) { return value.trimStart().startsWithChar ('<'); }

// The document as JUCE's properties file writes it again: a value holding XML becomes a child
// element of its VALUE, every other value stays an attribute.
std::unique_ptr<juce::XmlElement> rewriteOf (const juce::XmlElement& document)
{
    auto rewrite = std::make_unique<juce::XmlElement> ("PROPERTIES");
    for (auto* e : document.getChildWithTagNameIterator ("VALUE"))
    {
        auto* value = rewrite->createNewChildElement ("VALUE");
        value->setAttribute ("name", e->getStringAttribute ("name"));
        if (auto* child = e->getFirstChildElement())
            value->addChildElement (new juce::XmlElement (*child));
        else if (auto parsed = isXmlValue (e->getStringAttribute ("val")) ? juce::parseXML (e->getStringAttribute ("val")) : nullptr)
            value->addChildElement (parsed.release());
        else
            value->setAttribute ("val", e->getStringAttribute ("val"));
    }
    return rewrite;
}

juce::String moveAside (const juce::File& file, juce::File& movedTo)
{
    for (int n = 1; n <= 100; ++n)
    {
        const auto candidate = file.getSiblingFile (file.getFileName() + (n == 1 ? ".bad" : ".bad-" + juce::String (n)));
        if (files::nameIsTaken (candidate))
            continue;
        if (! files::rename (file, candidate))
            return "could not be moved aside";
        movedTo = candidate;
        return {};
    }
    return "could not be moved aside";
}

// Why a link to settings is not written through, or empty when it is: it must be the user's own,
// and its target a regular file in a folder of the user's, so that saving there writes nothing
// the user does not own.
juce::String whyNotWrittenThrough (const files::LinkFacts& link)
{
    if (! link.targetFound)
        return "its target cannot be found";
    if (! link.linkIsMine)
        return "the link is not yours";
    if (! link.targetIsRegular)
        return "its target is not a regular file";
    if (! link.targetFolderIsMine)
        return "its target is in a folder that is not yours";
    return {};
}
} // namespace

bool isSound (const void* data, size_t size)
{
    if (data == nullptr || size > readBounds.documentBytes)
        return false;

    // JUCE parses a UTF-8 file's bytes where they lie, not a checked copy: they must be UTF-8 to
    // the end, with no NUL to cut the text short.
    const auto* bytes = static_cast<const char*> (data);
    const bool utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));
    if (! utf16 && (std::memchr (bytes, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size)))
        return false;

    const auto document = xml::parseText (juce::String::createStringFromData (data, (int) size), readBounds);
    if (document == nullptr || ! document->hasTagName ("PROPERTIES"))
        return false;

    for (auto* e : document->getChildWithTagNameIterator ("VALUE"))
    {
        const auto value = e->getStringAttribute ("val");
        if (isXmlValue (value) && ! xml::isSafeToParse (value, readBounds))
            return false;
        if (e->getStringAttribute ("name") == "filterState" && ! statetext::decode (value.toStdString()).has_value())
            return false;
    }

    return xml::isSafeToParse (rewriteOf (*document)->toString(), rewriteBounds);
}

Screening screen (const juce::File& file)
{
    Screening result;
    result.saveTo = file;
    const auto path = file.getFullPathName();
    const auto shown = path.replaceFirstOccurrenceOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(), "~");

    const auto setAside = [&] (const juce::String& why)
    {
        const auto failure = moveAside (file, result.movedTo);
        result.outcome = failure.isEmpty() ? Screening::Outcome::movedAside : Screening::Outcome::notMoved;
        result.problem = "The settings file " + shown + " could not be read safely (" + why + "), so ZUVOK has started with its default settings.\n\n"
                         + (failure.isEmpty() ? "The file was kept as " + result.movedTo.getFullPathName().replaceFirstOccurrenceOf (path, shown) + "."
                                              : "It " + failure + ", so the settings of this session will not be kept.");
    };

    const auto status = files::statusOf (file);
    using Type = files::NameStatus::Type;
    if (status.type == Type::missing || status.type == Type::linkToNothing)
    {
        if (status.type == Type::linkToNothing)
            setAside ("it is a link to nothing");
        else
        {
            // Nothing there yet: JUCE creates the folder and the file when it saves.
            auto folder = file.getParentDirectory();
            while (! folder.exists() && folder != folder.getParentDirectory())
                folder = folder.getParentDirectory();
            if (! files::canCreateIn (folder))
                result.problem = "The settings file " + shown + " cannot be created, so ZUVOK will not keep its settings.";
        }
        return result;
    }

    if (status.type == Type::directory)
    {
        // The user's folder stays where it is.
        result.outcome = Screening::Outcome::notMoved;
        result.problem = "The settings location " + shown + " is a folder, so ZUVOK cannot keep its settings. "
                         "Move the folder away to let ZUVOK keep them.";
        return result;
    }
    if (status.type != Type::regular)
    {
        setAside ("it is not a regular file");
        return result;
    }
    if (status.size > readBounds.documentBytes)
    {
        setAside ("it is larger than " + juce::String ((int) (readBounds.documentBytes / 1024)) + " KB");
        return result;
    }

    const auto bytes = files::readRegularFile (file, readBounds.documentBytes);
    if (! bytes.has_value())
        setAside ("it could not be read");
    else if (! isSound (bytes->getData(), bytes->getSize()))
        setAside ("its contents are damaged");
    else if (const auto link = files::linkFacts (file); link.isLink)
    {
        const auto why = whyNotWrittenThrough (link);
        const auto target = link.target.getFullPathName();
        if (why.isEmpty())
            result.saveTo = link.target;
        else
            result.problem = "The settings file " + shown + " is a link to " + target + ", which ZUVOK does not write through ("
                             + why + "). ZUVOK keeps its settings in a plain file in place of the link, and leaves " + target + " as it is.";
    }
    if (result.problem.isEmpty() && (! files::canWrite (result.saveTo) || ! files::canCreateIn (result.saveTo.getParentDirectory())))
        result.problem = "The settings file " + shown + " cannot be written, so ZUVOK will not keep changed settings.";
    return result;
}
} // namespace zuvok::settings
