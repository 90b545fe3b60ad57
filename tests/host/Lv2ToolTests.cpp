// The LV2 bundle as lilv's own tools (Debian's lilv-utils) see it, from the build tree only.

#include "Processes.h"
#include "ZuvokHost.h"

#include <gtest/gtest.h>

using namespace zuvoktest;

namespace
{
ProgramRun lilvTool (const juce::StringArray& arguments)
{
    juce::StringArray command { "env", "LV2_PATH=" + bundle (HostFormat::lv2).getParentDirectory().getFullPathName() };
    command.addArray (arguments);
    return runProgram (command, 30);
}
} // namespace

TEST (Lv2Tools, theBuildTreeHoldsExactlyTheOnePlugin)
{
    const auto run = lilvTool ({ "lv2ls" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output.trim(), ZUVOK_LV2_URI);
}

TEST (Lv2Tools, lv2infoDescribesThePluginItsPortsAndItsPanel)
{
    const auto run = lilvTool ({ "lv2info", ZUVOK_LV2_URI });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const char* expected[] = {
        "Name:              ZUVOK",
        "Author:            PLIMO Audio Research",
        "Class:             Plugin",
        "https://plimo.audio/plugins/zuvok:UI",
        "http://lv2plug.in/ns/extensions/ui#X11UI",
        "Extension Data:    http://lv2plug.in/ns/ext/state#interface",
        "Name:        Audio In 1",
        "Name:        Audio In 2",
        "Name:        Audio Out 1",
        "Name:        Audio Out 2",
    };
    for (const auto* line : expected)
        EXPECT_TRUE (run.output.contains (line)) << line << "\n" << run.output;

    // No maker e-mail or website is published, rather than the description file's own address.
    EXPECT_FALSE (run.output.contains ("Author Email")) << run.output;
    EXPECT_FALSE (run.output.contains ("Author Homepage")) << run.output;
}
