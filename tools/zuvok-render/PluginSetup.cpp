// zuvok-render: loading the plug-in bundle and setting its preset and parameters.
#include "PluginSetup.h"

#include "Failure.h"
#include "FileTypes.h"
#include "Options.h"
#include "TrustedCode.h"
#include "params/ZuvokParameters.h"
#include "state/ZuvokXml.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

juce::File bundleToLoad (const juce::File& chosen)
{
    auto bundle = chosen;
    if (bundle == juce::File())
    {
        const auto places = defaultBundlePlaces();
        const auto found = std::find_if (places.begin(), places.end(), [] (const juce::File& f) { return f.isDirectory(); });
        if (found == places.end())
            fail ("no ZUVOK.vst3 in ~/.vst3, /usr/local/lib/vst3 or /usr/lib/vst3 (choose one with --plugin)");
        bundle = *found;
    }

    if (bundle.exists())
        if (const auto why = whyNotTrusted (bundle); why.isNotEmpty())
            fail ("refusing to load " + bundle.getFullPathName() + ": " + why
                  + "; a plug-in's code is loaded only from where nobody but you or root can change it");
    return bundle;
}

juce::PluginDescription describePlugin (const juce::File& bundle)
{
    if (! bundle.exists())
        fail ("no plug-in at " + bundle.getFullPathName());

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
        fail ("no VST3 plug-in found in " + bundle.getFullPathName());
    return *types[0];
}

std::unique_ptr<juce::AudioPluginInstance> createPlugin (juce::AudioPluginFormat& format, const juce::PluginDescription& description,
                                                         double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        fail ("could not load " + description.fileOrIdentifier + ": " + error);
    if (instance->getParameters().size() < zuvok::numParameters)
        fail (description.fileOrIdentifier + " is not ZUVOK");
    return instance;
}

namespace
{
juce::String plainRange (const zuvok::ParameterInfo& info)
{
    if (info.kind == zuvok::ParameterKind::toggle)
        return "0 or 1";
    if (info.kind == zuvok::ParameterKind::choice)
        return "0..5 or a choice name";
    const int decimals = info.kind == zuvok::ParameterKind::integer ? 0 : 2;
    return juce::String (info.min, decimals) + ".." + juce::String (info.max, decimals);
}

// A plain value for a parameter, or the reason it is refused. The range is checked in the
// parameter's own single precision, so its printed ends (0.1 for "speed") are inside it.
float plainValueFor (const zuvok::ParameterInfo& info, const juce::String& text)
{
    const auto trimmed = text.trim();

    if (info.kind == zuvok::ParameterKind::choice)
        for (int i = 0; i < 6; ++i)
            if (trimmed.equalsIgnoreCase (zuvok::rangeChoices[i]))
                return (float) i;

    const bool numeric = trimmed.isNotEmpty()
                         && trimmed.containsOnly ("0123456789.-+eE")
                         && std::isfinite (trimmed.getDoubleValue());
    if (! numeric)
        fail ("\"" + text + "\" is not a value for " + info.id + " (" + plainRange (info) + ")");

    const auto value = (float) trimmed.getDoubleValue();
    if (! (value >= info.min && value <= info.max))
        fail (trimmed + " is out of range for " + info.id + " (" + plainRange (info) + ")");
    // Switches, choices and whole numbers take only the steps a host offers for them.
    if (info.kind != zuvok::ParameterKind::continuous && value != std::floor (value))
        fail (trimmed + " is not a whole number, which " + info.id + " takes (" + plainRange (info) + ")");
    return value;
}

std::pair<int, float> assignment (const juce::String& text)
{
    if (! text.contains ("="))
        fail ("--set takes ID=VALUE, not \"" + text + "\"");

    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto* info = zuvok::findParameterInfo (id.toRawUTF8());
    if (info == nullptr)
        fail ("unknown parameter ID \"" + id + "\" (see --list-params)");

    const auto plain = plainValueFor (*info, text.fromFirstOccurrenceOf ("=", false, false));
    return { zuvok::parameterIndex (info->id), zuvok::normalise (*info, plain) };
}

// Why a preset file was not read (the plug-in's own reader says only that it was not).
juce::String whyNotRead (const juce::File& file)
{
    struct stat info {};
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errorText (errno);
    if (! S_ISREG (info.st_mode))
        return "it is " + describeFileType (info.st_mode) + ", not a regular file";
    if ((size_t) info.st_size > zuvok::xml::maxDocumentBytes)
        return juce::String ((juce::int64) info.st_size) + " bytes is far too large for a preset";
    return "not a ZUVOK preset";
}
} // namespace

juce::File presetFile (const juce::String& preset)
{
    const auto asFile = argumentFile (preset);
    if (asFile.existsAsFile())
        return asFile;

    // Factory presets live where the plug-in installs them on load.
    const auto dir = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("PLIMO/ZUVOK/presets");
    for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "*.zuvok"))
        if (f.getFileNameWithoutExtension().equalsIgnoreCase (preset))
            return f;

    fail ("no preset file or preset named \"" + preset + "\"");
}

ParameterValues resolveSettings (const juce::File& file, const juce::StringArray& assignments)
{
    ParameterValues values;

    if (file != juce::File())
    {
        const auto xml = zuvok::xml::parseFile (file);
        if (xml == nullptr || ! xml->hasTagName ("ZUVOK"))
            fail ("cannot use preset " + file.getFullPathName() + ": " + (xml == nullptr ? whyNotRead (file) : "not a ZUVOK preset"));

        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto* info = zuvok::findParameterInfo (param->getStringAttribute ("id").toRawUTF8());
            const auto value = (float) param->getDoubleAttribute ("value", info != nullptr ? info->defaultValue : 0.0f);
            // As the plug-in treats its presets: unknown IDs and values that are not numbers are skipped.
            if (info != nullptr && std::isfinite (value))
                values.emplace_back (zuvok::parameterIndex (info->id), zuvok::normalise (*info, juce::jlimit (info->min, info->max, value)));
        }
    }

    for (const auto& s : assignments)
        values.push_back (assignment (s));
    return values;
}

void applySettings (juce::AudioPluginInstance& plugin, const ParameterValues& values)
{
    for (const auto& [index, normalised] : values)
        plugin.getParameters()[index]->setValue (normalised);
}

void listParameters (juce::AudioPluginInstance& plugin)
{
    std::printf ("%-11s %-16s %-22s %s\n", "ID", "NAME", "RANGE", "DEFAULT");
    for (int i = 0; i < zuvok::numParameters; ++i)
    {
        const auto& info = zuvok::parameterTable[i];
        auto* param = plugin.getParameters()[i];
        const auto defaultText = param->getText (param->getDefaultValue(), 64);
        std::printf ("%-11s %-16s %-22s %s (%s)\n", info.id, param->getName (64).toRawUTF8(),
                     plainRange (info).toRawUTF8(), juce::String (info.defaultValue).toRawUTF8(),
                     defaultText.toRawUTF8());
    }
}
