// The editor opened and closed over and over in real windows while an audio thread keeps
// processing and the host automates: nothing crashes and every output sample stays finite.

#include "MessagePump.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zuvoktest;

TEST (EditorStress, openAndCloseTheEditorWhileAudioRuns)
{
    auto plugin = loadZuvok (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    setPlain (*plugin, "mix", 1.0);
    setPlain (*plugin, "infinite", 0.0);

    std::atomic<bool> running { true }, finite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::Random random (3);
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, random.nextFloat() - 0.5f);
            process (*plugin, buffer);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;
            ++blocks;
        }
    });

    juce::Random random (5);
    constexpr int cycles = 12;
    int opened = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
        if (editor == nullptr)
            continue;
        ++opened;
        editor->addToDesktop (0);
        editor->setVisible (true);

        // The host moves things while the window is up; the editor's timer and attachments follow.
        for (int step = 0; step < 5; ++step)
        {
            auto* param = plugin->getParameters()[random.nextInt (zuvok::numParameters)];
            param->setValueNotifyingHost (random.nextFloat());
            pumpMessages (40);
        }
        editor = nullptr;
        pumpMessages (20);
    }

    running = false;
    audio.join();

    EXPECT_EQ (opened, cycles);
    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), cycles);
    std::cout << "editor opened and closed " << opened << " times over " << blocks.load() << " audio blocks\n";
}
