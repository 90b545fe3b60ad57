// The standalone app on a machine like the build machine: no sound card and no JACK server. It must
// come up with its panel and say plainly that no audio device could be opened, and keep running.

#include "Processes.h"

#include <gtest/gtest.h>

namespace
{
using namespace zuvoktest;

bool windowNamed (const juce::String& name)
{
    const auto run = runProgram ({ "xdotool", "search", "--name", "^" + name + "$" }, 10);
    return run.exitCode == 0 && run.output.trim().isNotEmpty();
}

bool soundCardPresent()
{
    const juce::File cards ("/proc/asound/cards");
    return cards.existsAsFile() && ! cards.loadFileAsString().contains ("no soundcards");
}
} // namespace

TEST (StandaloneApp, startsWithoutASoundCardShowsThePanelAndSaysWhy)
{
    const juce::TemporaryFile home ("zuvok-app-home");
    ASSERT_TRUE (home.getFile().createDirectory());

    // An empty JACK server name that no server answers, so a running JACK cannot change the case.
    juce::ChildProcess app;
    ASSERT_TRUE (app.start (juce::StringArray { "env", "-u", "XDG_CONFIG_HOME", "HOME=" + home.getFile().getFullPathName(),
                                                "JACK_DEFAULT_SERVER=zuvok-test-no-server", ZUVOK_STANDALONE_PATH },
                            0));

    bool panel = false, message = false;
    for (int waited = 0; waited < 20000 && ! (panel && message); waited += 250)
    {
        juce::Thread::sleep (250);
        ASSERT_TRUE (app.isRunning()) << "the app ended: " << app.readAllProcessOutput();
        panel = panel || windowNamed ("ZUVOK");
        message = message || windowNamed ("ZUVOK: no audio device");
    }
    EXPECT_TRUE (panel) << "no window titled ZUVOK";
    if (! soundCardPresent())
        EXPECT_TRUE (message) << "no message about the missing audio device";

    juce::Thread::sleep (1000);
    EXPECT_TRUE (app.isRunning()) << "the app ended after showing its window";
    app.kill();
    home.getFile().deleteRecursively();
}
