// The Windows test programs' main, run under Wine: the prefix they run in is new for each run
// (tests/windows/run-under-wine.sh), so the user's application data, the preset folder in it, is a
// scratch one.
#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
