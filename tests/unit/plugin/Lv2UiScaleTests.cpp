// The scale the LV2 panel takes from the desktop where the host gives none: whatever the desktop
// publishes (XSETTINGS is anyone's to write), the panel stays within the sizes it can be drawn at.

#include "editor/PluginEditor.h"
#include "platform/HostWindow.h"
#include "plugin/Lv2UiScale.h"

#include <gtest/gtest.h>

#include <limits>

TEST (Lv2UiScale, takesTheDesktopsScaleWithinThePanelsOwnSizes)
{
    constexpr int most = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    const struct
    {
        const char* name;
        int windowScalingFactor, xftDpi; // as XSETTINGS has them; 0 where not published
        float expected;
    } cases[] = {
        { "nothing published", 0, 0, 1.0f },
        { "scale 1", 1, 96 * 1024, 1.0f },
        { "GDK scale 2", 2, 2 * 96 * 1024, 2.0f },
        { "GDK scale 2 with a DPI of its own", 2, 120 * 1024, 2.0f },
        { "the DPI alone, 144", 0, 144 * 1024, 1.5f },
        { "the DPI alone, 96", 0, 96 * 1024, 1.0f },
        { "GDK scale 3, past the largest panel", 3, 3 * 96 * 1024, 2.0f },
        { "the DPI alone, 48, below the smallest panel", 0, 48 * 1024, 0.75f },
        { "a DPI of 1/1024", 0, 1, 0.75f },
        { "a negative factor, then the DPI", -2, 192 * 1024, 2.0f },
        { "a negative factor and DPI", -2, -1, 1.0f },
        { "the largest factor", most, 0, 2.0f },
        { "the smallest factor and DPI", least, least, 1.0f },
        { "the largest DPI", 0, most, 2.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zuvok::lv2::panelScaleForDesktop (zuvok::platform::desktopScaleFromSettings (c.windowScalingFactor, c.xftDpi)), c.expected)
            << c.name;

    // Nor does a scale that is no number move the panel.
    constexpr auto inf = std::numeric_limits<double>::infinity();
    for (const double scale : { inf, -inf, std::numeric_limits<double>::quiet_NaN(), -1.0 })
        EXPECT_EQ (zuvok::lv2::panelScaleForDesktop (scale), 1.0f) << scale;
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
