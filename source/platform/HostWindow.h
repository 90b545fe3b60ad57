#pragma once

// What the window system tells a panel about the desktop it is on and the window a host gives it.
namespace zuvok::platform
{
// The desktop's scale as it publishes it for programs: on Linux the XSETTINGS
// Gdk/WindowScalingFactor, else Xft/DPI over 96 dpi; 0 where it publishes none. Windows hands a
// plug-in its scale through the host, so there it is always 0.
double desktopScale();

// The size in pixels of a window by its native handle; 0 x 0 where it cannot be read.
struct WindowSize
{
    int width = 0, height = 0;
};
WindowSize windowSize (void* nativeWindow);
} // namespace zuvok::platform
