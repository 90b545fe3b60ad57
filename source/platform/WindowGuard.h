#pragma once

// While a panel is open, a window-system error about a window that has just gone does not end the process.
//
// JUCE 7 asks whether a window has the keyboard focus by walking up from the focused window with
// XQueryTree; the window manager may destroy a frame on that walk (a dialog closing), and the X
// server answers BadWindow. JUCE installs a handler that ignores X errors only in its own
// standalone apps; in a plug-in (and in a host that leaves Xlib's default handler) the default
// handler prints the error and exits the whole host. This guard installs a handler that forgives
// exactly that answer (a window gone while being queried) and hands every other error on to the
// handler that was there before, which it puts back when the last panel closes. Windows has no such
// failure, so there the guard does nothing.
namespace zuvok::platform
{
class WindowGuard
{
public:
    WindowGuard();
    ~WindowGuard();

    WindowGuard (const WindowGuard&) = delete;
    WindowGuard& operator= (const WindowGuard&) = delete;
};
} // namespace zuvok::platform
