#pragma once

// What the X server shows on the screen, read back from it: what a user would see, whatever the
// app believes it has painted.

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <utility>

namespace zuvoktest
{
// The screen's pixels in the part of the given area that is on the default display's screen; a null
// image when none can be read.
juce::Image screenPixels (juce::Rectangle<int> area);

// How many pixels of two same-sized images differ by more than the given amount in any channel.
int pixelsThatDiffer (const juce::Image& a, const juce::Image& b, int tolerance = 8);

// Writes the screens to PNG files to look at, in a new folder; the folder.
juce::String savedForLooking (std::initializer_list<std::pair<const char*, juce::Image>> screens);
} // namespace zuvoktest
