// zuvok-render: where it may load a plug-in's code from.
#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Loading a bundle runs its code as the user who renders, root included. So a bundle is loaded only
// from a place nobody else could have put it or changed it: every folder on the way, the bundle and
// every file in it belong to this user or root, and none can be written by others (a folder anyone
// may write to, such as /tmp, only when it is sticky and this user's or root's: there nobody can
// move another's entry, and what another puts there is refused by its owner).

// Why the bundle's code could come from someone else, or empty when it cannot.
juce::String whyNotTrusted (const juce::File& bundle);

// Where the plug-in is looked for when no --plugin is given, in order: the bundle built beside this
// program when it runs in a build tree (the tests), the bundle installed with it (<prefix>/bin ->
// <prefix>/lib/vst3), then ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3. Never a path from the
// machine it was built on.
std::vector<juce::File> defaultBundlePlaces();
