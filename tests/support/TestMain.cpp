#include <gtest/gtest.h>

#include "TemporaryHome.h"

#include <juce_events/juce_events.h>

// Every test binary runs with JUCE's message manager on the main thread and with HOME pointed at a
// fresh directory, so the preset directory is never the real user's.
int main (int argc, char** argv)
{
    const zuvoktest::TemporaryHome home ("zuvok-test-home");
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    return result;
}
