// Screening of the standalone app's settings file before JUCE reads it.
#pragma once

#include <juce_core/juce_core.h>

#include "state/ZuvokXml.h"

// The standalone app's settings file (audio device, window place, the plug-in's state), which
// JUCE's properties file reads before the window opens. JUCE 7 trusts it: a bad state count
// aborts the app, a deep document overflows the stack, a FIFO blocks, and many entries take
// quadratic time, on every start, since the file is never rewritten. So it is screened first.
namespace zuvok::settings
{
// What a settings file may hold when read. JUCE rewrites a file it read whole, and the app then
// adds its own values (the plug-in's state takes up to about 350 KB), so a file is taken only if
// its rewrite stays within half of these.
constexpr xml::Bounds readBounds { 1024 * 1024, xml::maxDepth, xml::maxElements, xml::maxAttributes };
constexpr xml::Bounds rewriteBounds { readBounds.documentBytes / 2, readBounds.depth, readBounds.elements / 2,
                                      readBounds.attributes / 2 };

// Whether these bytes are a settings file the app can read, and will read again after saving:
// a PROPERTIES document within the bounds, every value that holds XML likewise, and the
// plug-in's state, when there, a sound state text.
bool isSound (const void* data, size_t size);

struct Screening
{
    enum class Outcome
    {
        sound,      // read as it is (or there is none yet)
        movedAside, // not sound: moved to `movedTo`, the app starts with its defaults
        notMoved,   // not sound and could not be moved: the app starts with its defaults, unsaved
    };
    Outcome outcome = Outcome::sound;
    juce::File movedTo;
    juce::String problem; // for the user, when settings will not be kept or were set aside
    juce::File saveTo;    // what JUCE is to read and rewrite: the file, or the target of the user's link
};

// Screens the file before anything reads it. A file that is not sound (not a regular file, too
// large, unreadable, or not sound as above) is renamed beside itself, kept for the user. A location
// that cannot be written (a directory, a read-only file or folder) is reported in `problem`.
// A symbolic link (dotfile managers keep settings so) is written through, so it stays a link, when
// it is the user's own and its target a regular file in a folder of the user's; otherwise JUCE
// saves a plain file in its place, as for any file, and `problem` says so.
Screening screen (const juce::File& file);
} // namespace zuvok::settings
