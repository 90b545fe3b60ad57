// The scale the LV2 panel opens at in a host that gives it none.
#pragma once

#include <algorithm>
#include <cmath>

namespace zuvok::lv2
{
// A host without the ui:scaleFactor option (jalv 1.6 with GTK) still lays its windows out at the
// desktop's scale: at GDK scale 2 it doubles the window it gives the panel, in units of its own.
// The panel takes the desktop's scale within its own sizes (75 % to 200 %); a desktop that
// publishes none, or nothing sound, leaves it at 1, as on a desktop at scale 1.
inline float panelScaleForDesktop (double desktopScale) noexcept
{
    if (! std::isfinite (desktopScale) || desktopScale <= 0.0)
        return 1.0f;
    return (float) std::clamp (desktopScale, 0.75, 2.0);
}
} // namespace zuvok::lv2
