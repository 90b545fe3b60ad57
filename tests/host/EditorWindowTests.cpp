// The panel as a host opens it: on the desktop, closed again, and the plug-in unloaded after, under
// every system's window code (X11 on Linux, Win32 on Windows under Wine). The plug-in's view is a
// native window of its own inside the host's, so what it draws is looked at on the screen, not here.

#include "MessagePump.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

using namespace zuvoktest;

TEST (EditorWindow, opensOnTheDesktopAndClosesTwice)
{
    auto plugin = loadZuvok();
    ASSERT_NE (plugin, nullptr);

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return editor->isShowing(); }, 5000));
        pumpMessages (500);
        EXPECT_EQ (editor->getWidth(), 1280);
        EXPECT_EQ (editor->getHeight(), 228);

        editor = nullptr;
        pumpMessages (200);
    }

    // The processor still runs after its panels have gone.
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    process (*plugin, block);
    plugin = nullptr;
    pumpMessages (200);
}
