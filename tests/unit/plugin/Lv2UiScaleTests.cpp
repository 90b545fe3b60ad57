// The scale the LV2 panel takes from the desktop where the host gives none: whatever the desktop
// publishes (XSETTINGS is anyone's to write), the panel stays within the sizes it can be drawn at.

#include "editor/PluginEditor.h"
#include "plugin/Lv2UiScale.h"

#include <gtest/gtest.h>

#include <limits>

TEST (Lv2UiScale, takesTheDesktopsScaleWithinThePanelsOwnSizes)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        double desktop;
        float expected;
    } cases[] = {
        { "none published", 0.0, 1.0f },
        { "scale 1", 1.0, 1.0f },
        { "GDK scale 2", 2.0, 2.0f },
        { "Xft/DPI 144", 1.5, 1.5f },
        { "GDK scale 3, past the largest panel", 3.0, 2.0f },
        { "Xft/DPI 48, below the smallest panel", 0.5, 0.75f },
        { "a tiny DPI", 1.0 / 1024 / 96, 0.75f },
        { "negative", -2.0, 1.0f },
        { "huge", 2147483647.0, 2.0f },
        { "infinite", inf, 1.0f },
        { "negative infinite", -inf, 1.0f },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zuvok::lv2::panelScaleForDesktop (c.desktop), c.expected) << c.name;
}

// The bounds are the panel's smallest and largest sizes over its default one.
TEST (Lv2UiScale, boundsAreThePanelsOwnLimits)
{
    ZuvokAudioProcessor processor;
    ZuvokAudioProcessorEditor editor (processor);
    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_FLOAT_EQ (zuvok::lv2::panelScaleForDesktop (0.01), (float) limits->getMinimumWidth() / (float) editor.getWidth());
    EXPECT_FLOAT_EQ (zuvok::lv2::panelScaleForDesktop (100.0), (float) limits->getMaximumWidth() / (float) editor.getWidth());
}
