// zuvok-render: runs an audio file through the real ZUVOK.vst3 bundle, offline.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "ZuvokParameters.h"
#include "ZuvokXml.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

namespace
{
constexpr const char* usage =
    "usage: zuvok-render [options] INPUT OUTPUT.wav\n"
    "       zuvok-render --list-params [--plugin PATH]\n"
    "       zuvok-render --make-demo OUTPUT.wav\n"
    "\n"
    "Renders INPUT (WAV, AIFF or FLAC) through ZUVOK.vst3 into a stereo WAV file at the input's\n"
    "sample rate, followed by the plug-in's tail.\n"
    "\n"
    "options:\n"
    "  --plugin PATH      the ZUVOK.vst3 bundle (default: the one built with this tool,\n"
    "                     else ~/.vst3/ZUVOK.vst3)\n"
    "  --preset P         a factory preset name (\"ALL BUTTONS IN\") or a .zuvok file\n"
    "  --set ID=VALUE     a parameter's plain value, e.g. --set mix=0.5 --set range=\"ECHO LONG\"\n"
    "                     (repeatable; applied after --preset)\n"
    "  --float            write 32-bit float samples (default: 24-bit integer)\n"
    "  --block N          block size in samples, 1..65536 (default 512)\n"
    "  --no-tail          stop at the end of the input\n"
    "  --list-params      print the parameters: ID, name, range, default\n"
    "  --make-demo FILE   write a short generated demo input (.wav, .aiff or .flac) and exit\n";

struct Failure
{
    juce::String message;
};

[[noreturn]] void fail (const juce::String& message) { throw Failure { message }; }

struct Options
{
    juce::File input, output, plugin, demo;
    juce::String preset;
    juce::StringArray sets;
    bool floatOutput = false, tail = true, listParams = false;
    int blockSize = 512;
};

juce::File argumentFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

Options parse (const juce::StringArray& args)
{
    Options o;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto next = [&]
        {
            if (i + 1 >= args.size())
                fail (a + " needs a value");
            return args[++i];
        };

        if (a == "--plugin") o.plugin = argumentFile (next());
        else if (a == "--preset") o.preset = next();
        else if (a == "--set") o.sets.add (next());
        else if (a == "--float") o.floatOutput = true;
        else if (a == "--no-tail") o.tail = false;
        else if (a == "--list-params") o.listParams = true;
        else if (a == "--make-demo") o.demo = argumentFile (next());
        else if (a == "--block")
        {
            const auto text = next();
            if (! text.containsOnly ("0123456789") || text.isEmpty() || text.getIntValue() < 1 || text.getIntValue() > 65536)
                fail ("--block takes a whole number from 1 to 65536, not \"" + text + "\"");
            o.blockSize = text.getIntValue();
        }
        else if (a.startsWith ("--")) fail ("unknown option " + a);
        else positional.add (a);
    }

    if (o.listParams || o.demo != juce::File())
        return o;
    if (positional.size() != 2)
        fail ("needs an INPUT and an OUTPUT file (see --help)");

    o.input = argumentFile (positional[0]);
    o.output = argumentFile (positional[1]);
    return o;
}

juce::File defaultBundle()
{
    const auto built = juce::File (ZUVOK_BUILT_BUNDLE_BINARY_DIR).getParentDirectory().getParentDirectory();
    if (built.isDirectory())
        return built;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/ZUVOK.vst3");
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize)
{
    if (! bundle.exists())
        fail ("no plug-in at " + bundle.getFullPathName());

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());
    if (types.isEmpty())
        fail ("no VST3 plug-in found in " + bundle.getFullPathName());

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        fail ("could not load " + bundle.getFullPathName() + ": " + error);
    if (instance->getParameters().size() < zuvok::numParameters)
        fail (bundle.getFullPathName() + " is not ZUVOK");
    return instance;
}

juce::String plainRange (const zuvok::ParameterSpec& info)
{
    if (info.kind == zuvok::ParameterKind::toggle)
        return "0 or 1";
    if (info.kind == zuvok::ParameterKind::choice)
        return "0..5 or a choice name";
    return juce::String (info.min, info.kind == zuvok::ParameterKind::integer ? 0 : 2) + ".."
           + juce::String (info.max, info.kind == zuvok::ParameterKind::integer ? 0 : 2);
}

void listParameters (juce::AudioPluginInstance& plugin)
{
    std::printf ("%-11s %-16s %-22s %s\n", "ID", "NAME", "RANGE", "DEFAULT");
    for (int i = 0; i < zuvok::numParameters; ++i)
    {
        const auto& info = zuvok::parameterSpecs[i];
        auto* param = plugin.getParameters()[i];
        const auto defaultText = param->getText (param->getDefaultValue(), 64);
        std::printf ("%-11s %-16s %-22s %s (%s)\n", info.id, param->getName (64).toRawUTF8(),
                     plainRange (info).toRawUTF8(), juce::String (info.defaultValue).toRawUTF8(),
                     defaultText.toRawUTF8());
    }
}

// A plain value for a parameter, or the reason it is refused.
float plainValueFor (const zuvok::ParameterSpec& info, const juce::String& text)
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

    const auto value = trimmed.getDoubleValue();
    if (value < info.min || value > info.max)
        fail (trimmed + " is out of range for " + info.id + " (" + plainRange (info) + ")");
    return (float) value;
}

void setParameter (juce::AudioPluginInstance& plugin, const zuvok::ParameterSpec& info, float plain)
{
    plugin.getParameters()[zuvok::parameterIndex (info.id)]->setValue (zuvok::normalise (info, plain));
}

void applyAssignment (juce::AudioPluginInstance& plugin, const juce::String& assignment)
{
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    if (! assignment.contains ("="))
        fail ("--set takes ID=VALUE, not \"" + assignment + "\"");

    const auto* info = zuvok::findParameterSpec (id.toRawUTF8());
    if (info == nullptr)
        fail ("unknown parameter ID \"" + id + "\" (see --list-params)");

    setParameter (plugin, *info, plainValueFor (*info, assignment.fromFirstOccurrenceOf ("=", false, false)));
}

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

void applyPreset (juce::AudioPluginInstance& plugin, const juce::String& preset)
{
    const auto file = presetFile (preset);
    auto xml = zuvok::xml::parseFile (file);
    if (xml == nullptr || ! xml->hasTagName ("ZUVOK"))
        fail (file.getFullPathName() + " is not a ZUVOK preset");

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (const auto* info = zuvok::findParameterSpec (param->getStringAttribute ("id").toRawUTF8()))
            setParameter (plugin, *info, juce::jlimit (info->min, info->max, (float) param->getDoubleAttribute ("value", info->defaultValue)));
}

struct Progress
{
    explicit Progress (juce::int64 total) : total (total), shown (total > 0 && isatty (STDERR_FILENO)) {}

    void update (juce::int64 done)
    {
        if (! shown)
            return;
        const int percent = (int) (100 * juce::jmin (done, total) / total);
        if (percent == last)
            return;
        last = percent;
        const int filled = percent * 40 / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (40 - filled), '-').c_str(), percent);
        std::fflush (stderr);
    }

    ~Progress()
    {
        if (shown && last >= 0)
            std::fprintf (stderr, "\n");
    }

    juce::int64 total;
    bool shown;
    int last = -1;
};

void render (const Options& o)
{
    if (! o.input.existsAsFile())
        fail ("cannot read " + o.input.getFullPathName() + ": no such file");

    const bool sameFile = o.input == o.output
                          || (o.output.exists() && o.input.getFileIdentifier() == o.output.getFileIdentifier());
    if (sameFile)
        fail ("the output would overwrite the input " + o.input.getFullPathName());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (o.input));
    if (reader == nullptr)
        fail ("cannot read " + o.input.getFullPathName() + ": not a WAV, AIFF or FLAC file");
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0 || reader->numChannels < 1)
        fail (o.input.getFullPathName() + " has an unsupported format");

    const double sampleRate = reader->sampleRate;
    const int inChannels = juce::jmin (2, (int) reader->numChannels);
    const int outChannels = 2;
    const int block = o.blockSize;

    auto plugin = loadPlugin (o.plugin == juce::File() ? defaultBundle() : o.plugin, sampleRate, block);
    if (o.preset.isNotEmpty())
        applyPreset (*plugin, o.preset);
    for (const auto& s : o.sets)
        applyAssignment (*plugin, s);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inChannels));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outChannels));
    if (! plugin->setBusesLayout (layout))
        fail ("the plug-in refused a " + juce::String (inChannels) + "-in, 2-out layout");
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (sampleRate, block);

    // Written beside the target and moved into place only when complete.
    juce::TemporaryFile temp (o.output);
    {
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
            fail ("cannot write " + o.output.getFullPathName());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) outChannels, o.floatOutput ? 32 : 24, {}, 0));
        if (writer == nullptr)
            fail ("cannot write " + o.output.getFullPathName());
        stream.release(); // the writer owns it now

        const auto inputLength = reader->lengthInSamples;
        const auto tailLength = o.tail ? (juce::int64) std::ceil (plugin->getTailLengthSeconds() * sampleRate) : 0;
        const auto total = inputLength + tailLength;

        juce::AudioBuffer<float> buffer (juce::jmax (inChannels, outChannels), block);
        juce::MidiBuffer midi;
        Progress progress (total);

        for (juce::int64 pos = 0; pos < total; pos += block)
        {
            const int n = (int) juce::jmin ((juce::int64) block, total - pos);
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            buffer.clear();
            if (pos < inputLength)
                reader->read (&buffer, 0, (int) juce::jmin ((juce::int64) n, inputLength - pos), pos, true, inChannels > 1);

            plugin->processBlock (buffer, midi);

            if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
                fail ("cannot write " + o.output.getFullPathName() + " (disk full?)");
            progress.update (pos + n);
        }

        if (! writer->flush())
            fail ("cannot write " + o.output.getFullPathName());
    }

    plugin->releaseResources();
    if (! temp.overwriteTargetFileWithTemporary())
        fail ("cannot write " + o.output.getFullPathName());
}

// A few seconds of plucked notes and clicks: something that shows off a delay.
void makeDemo (const juce::File& file)
{
    constexpr double rate = 48000.0;
    constexpr int length = (int) (rate * 4.0);
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();

    const double notes[] = { 220.0, 277.18, 329.63, 440.0, 329.63, 277.18 };
    for (int n = 0; n < 6; ++n)
    {
        const int start = (int) (n * 0.45 * rate);
        for (int i = 0; start + i < length && i < (int) (0.4 * rate); ++i)
        {
            const double t = i / rate;
            const double env = std::exp (-t * 7.0);
            buffer.addSample (0, start + i, (float) (0.35 * env * (std::sin (2.0 * juce::MathConstants<double>::pi * notes[n] * t)
                                                                  + 0.3 * std::sin (4.0 * juce::MathConstants<double>::pi * notes[n] * t))));
        }
    }
    for (int click = 0; click < 3; ++click)
        buffer.addSample (0, (int) ((2.9 + 0.3 * click) * rate), 0.8f);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        fail ("cannot write " + file.getFullPathName() + ": unknown audio file extension");

    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        fail ("cannot write " + file.getFullPathName());
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    if (writer == nullptr)
        fail ("cannot write " + file.getFullPathName());
    stream.release();
    if (! writer->writeFromAudioSampleBuffer (buffer, 0, length))
        fail ("cannot write " + file.getFullPathName());
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.contains ("--help") || args.contains ("-h"))
    {
        std::printf ("%s", usage);
        return 0;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        const auto options = parse (args);
        if (options.demo != juce::File())
            makeDemo (options.demo);
        else if (options.listParams)
            listParameters (*loadPlugin (options.plugin == juce::File() ? defaultBundle() : options.plugin, 48000.0, 512));
        else
            render (options);
        return 0;
    }
    catch (const Failure& f)
    {
        std::fprintf (stderr, "zuvok-render: error: %s\n", f.message.toRawUTF8());
        return 1;
    }
}
