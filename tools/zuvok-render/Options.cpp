// zuvok-render: the command line.
#include "Options.h"

#include "Failure.h"

const char* const usage =
    "usage: zuvok-render [options] INPUT OUTPUT.wav\n"
    "       zuvok-render [options] --out-dir DIR INPUT...\n"
    "       zuvok-render --list-params [--plugin PATH]\n"
    "       zuvok-render --make-demo OUTPUT.wav\n"
    "\n"
    "Renders INPUT (WAV, AIFF or FLAC) through ZUVOK.vst3 into a stereo WAV file at the input's\n"
    "sample rate, followed by the plug-in's tail.\n"
    "\n"
    "options:\n"
    "  --plugin PATH      the ZUVOK.vst3 bundle (default: the one installed with this tool,\n"
    "                     else the first in ~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3); only\n"
    "                     loaded when nobody but you or root can change it\n"
    "  --preset P         a factory preset name (\"ALL BUTTONS IN\") or a .zuvok file\n"
    "  --set ID=VALUE     a parameter's plain value, e.g. --set mix=0.5 --set range=\"ECHO LONG\"\n"
    "                     (repeatable; applied after --preset); infinite and sim_stereo (0 or 1),\n"
    "                     range (0..5 or a name) and jam_mask (-1..63) take whole numbers only\n"
    "  --float            write 32-bit float samples (default: 24-bit integer)\n"
    "  --block N          block size in samples, 1..65536 (default 512)\n"
    "  --no-tail          stop at the end of the input\n"
    "  --tail SECONDS     append this long a tail, 0..3600, instead of the one the plug-in reports\n"
    "  --out-dir DIR      render every INPUT into DIR as NAME.wav (NAME: the input's name\n"
    "                     without its extension); DIR is created if missing\n"
    "  --jobs N           render up to N files at once, 1..64 (default 1)\n"
    "  --list-params      print the parameters: ID, name, range, default\n"
    "  --make-demo FILE   write a short generated demo input (.wav, .aiff or .flac) and exit\n";

juce::File argumentFile (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

namespace
{
int wholeNumber (const juce::String& option, const juce::String& text, int min, int max)
{
    const bool valid = text.isNotEmpty() && text.length() <= 6 && text.containsOnly ("0123456789")
                       && text.getIntValue() >= min && text.getIntValue() <= max;
    if (! valid)
        fail (option + " takes a whole number from " + juce::String (min) + " to " + juce::String (max)
              + ", not \"" + text + "\"");
    return text.getIntValue();
}

// Plain decimal seconds: no sign, exponent, "inf" or "nan".
double seconds (const juce::String& option, const juce::String& text, int max)
{
    const bool plain = text.containsOnly ("0123456789.") && text.containsAnyOf ("0123456789")
                       && text.indexOfChar ('.') == text.lastIndexOfChar ('.');
    if (! plain || ! (text.getDoubleValue() <= max))
        fail (option + " takes seconds from 0 to " + juce::String (max) + ", not \"" + text + "\"");
    return text.getDoubleValue();
}

// Well-formed UTF-8 as Unicode defines it: shortest forms only, no surrogates, nothing above
// U+10FFFF.
bool isUtf8 (const char* text)
{
    for (auto* s = reinterpret_cast<const unsigned char*> (text); *s != 0;)
    {
        const unsigned lead = *s++;
        if (lead < 0x80)
            continue;

        // How many bytes follow, and where the second may lie: the narrow ranges shut out
        // overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
        const int more = lead >= 0xc2 && lead <= 0xdf ? 1 : lead >= 0xe0 && lead <= 0xef ? 2 : lead >= 0xf0 && lead <= 0xf4 ? 3 : 0;
        if (more == 0)
            return false;
        const unsigned low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;

        for (int i = 0; i < more; ++i, ++s)
            if (*s < (i == 0 ? low : 0x80) || *s > (i == 0 ? high : 0xbf))
                return false; // the terminating 0 ends a truncated sequence here too
    }
    return true;
}

// Bytes for a one-line message: printable ASCII as it is, anything else as \xNN.
juce::String escaped (const char* text)
{
    juce::String out;
    for (auto* s = reinterpret_cast<const unsigned char*> (text); *s != 0; ++s)
        out << (*s >= 0x20 && *s < 0x7f ? juce::String::charToString ((juce::juce_wchar) *s)
                                        : "\\x" + juce::String::toHexString ((int) *s).paddedLeft ('0', 2));
    return out;
}
} // namespace

juce::StringArray argumentsFrom (int argc, const char* const* argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        if (! isUtf8 (argv[i]))
            fail ("argument " + juce::String (i) + " is not valid UTF-8: \"" + escaped (argv[i]) + "\"");
        args.add (juce::String::fromUTF8 (argv[i]));
    }
    return args;
}

Options parseOptions (const juce::StringArray& args)
{
    Options o;
    juce::StringArray positional;
    bool optionsEnded = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto next = [&]
        {
            if (i + 1 >= args.size())
                fail (a + " needs a value");
            return args[++i];
        };

        if (optionsEnded || (! a.startsWith ("--") && a != "-h")) positional.add (a);
        else if (a == "--") optionsEnded = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--plugin") o.plugin = argumentFile (next());
        else if (a == "--preset")
        {
            o.preset = next();
            if (o.preset.trim().isEmpty())
                fail ("--preset needs a preset name or a .zuvok file, not an empty text");
        }
        else if (a == "--set") o.sets.add (next());
        else if (a == "--float") o.floatOutput = true;
        else if (a == "--no-tail") o.tail = false;
        else if (a == "--tail") o.tailSeconds = seconds (a, next(), 3600);
        else if (a == "--list-params") o.listParams = true;
        else if (a == "--make-demo") o.demo = argumentFile (next());
        else if (a == "--block") o.blockSize = wholeNumber (a, next(), 1, 65536);
        else if (a == "--jobs") o.jobs = wholeNumber (a, next(), 1, 64);
        else if (a == "--out-dir")
        {
            const auto dir = next();
            if (dir.isEmpty())
                fail ("--out-dir needs a directory");
            o.outDir = argumentFile (dir);
        }
        else fail ("unknown option " + a);
    }

    if (o.help || o.listParams || o.demo != juce::File())
        return o;

    if (o.tailSeconds && ! o.tail)
        fail ("--tail and --no-tail cannot be used together");

    if (o.isBatch())
    {
        if (positional.isEmpty())
            fail ("--out-dir needs at least one INPUT file");
        for (const auto& p : positional)
            o.inputs.add (argumentFile (p));
        return o;
    }

    if (positional.size() != 2)
        fail ("needs an INPUT and an OUTPUT file, or --out-dir DIR and INPUT files (see --help)");
    o.inputs.add (argumentFile (positional[0]));
    o.output = argumentFile (positional[1]);
    return o;
}
