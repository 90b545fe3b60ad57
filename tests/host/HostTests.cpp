/*
 * A single host test that always succeeds and checks nothing about the plug-in.
 */
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
TEST (Host, placeholder) { SUCCEED(); }
