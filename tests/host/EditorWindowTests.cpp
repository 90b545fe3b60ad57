// The panel as a host opens it: on the desktop, drawn, closed again, and the plug-in unloaded after,
// under every system's window code (X11 on Linux, Win32 and GDI on Windows under Wine).

#include "MessagePump.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <set>

using namespace zuvoktest;

TEST (EditorWindow, opensOnTheDesktopDrawsAndClosesTwice)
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

        // Drawn: a painted panel has many colours (lettering, knobs, buttons), not a blank area.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        std::set<juce::uint32> colours;
        for (int y = 0; y < image.getHeight(); y += 3)
            for (int x = 0; x < image.getWidth(); x += 3)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 200u);

        // For a person to look at: the panel as this system drew it.
        if (const auto dir = juce::SystemStats::getEnvironmentVariable ("ZUVOK_SCREENSHOT_DIR", {}); dir.isNotEmpty() && round == 0)
        {
            juce::FileOutputStream out (juce::File (dir).getChildFile ("editor.png"));
            out.setPosition (0);
            out.truncate();
            EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
        }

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
