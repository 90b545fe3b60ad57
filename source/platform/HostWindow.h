#pragma once

// What the window system tells a panel about the desktop it is on and the window a host gives it.
namespace zuvok::platform
{
// The desktop's scale as it publishes it for programs: on Linux the XSETTINGS
// Gdk/WindowScalingFactor, else Xft/DPI over 96 dpi; 0 where it publishes none. Windows hands a
// plug-in its scale through the host, so there it is always 0.
double desktopScale();

// The scale from those two XSETTINGS values as published (0 for one that is not): a factor that is
// not above 0 counts as none, and so does a DPI that is not; either may be anything a program wrote.
inline double desktopScaleFromSettings (int windowScalingFactor, int xftDpi) noexcept
{
    if (windowScalingFactor > 0)
        return windowScalingFactor;
    return xftDpi > 0 ? xftDpi / 1024.0 / 96.0 : 0.0; // Xft/DPI is in 1/1024 dpi
}

// The size in pixels of a window by its native handle; 0 x 0 where it cannot be read.
struct WindowSize
{
    int width = 0, height = 0;
};
WindowSize windowSize (void* nativeWindow);
} // namespace zuvok::platform
