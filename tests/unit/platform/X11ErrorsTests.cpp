// An X error about a window that has gone, which JUCE 7 can cause in a plug-in while a dialog
// closes (XQueryTree on the window manager's frame of the focused window), ends a process that
// has Xlib's default handler, a host included. With a panel open it is forgiven; every other
// error still reaches the handler that was there.

#include "platform/WindowGuard.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
// Asks about a window that has just been destroyed; the process ends with 0 if it survives.
[[noreturn]] void queryAGoneWindow()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        std::_Exit (3);
    const Window window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow (display, window);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
        XFree (children);
    XSync (display, False);
    std::_Exit (0);
}

// Any other error: freeing a pixmap that never was.
[[noreturn]] void freeAPixmapThatNeverWas()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        std::_Exit (3);
    XFreePixmap (display, DefaultRootWindow (display) + 12345);
    XSync (display, False);
    std::_Exit (0);
}
} // namespace

TEST (X11Errors, aWindowGoneWhileQueriedEndsTheProcessOnlyWithoutAPanel)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    EXPECT_EXIT (queryAGoneWindow(), testing::ExitedWithCode (1), "BadWindow");
    EXPECT_EXIT ({
        zuvok::platform::WindowGuard panelOpen;
        queryAGoneWindow();
    },
                 testing::ExitedWithCode (0), "");

    // Once the last panel has closed, the handler that was there is back.
    EXPECT_EXIT ({
        {
            zuvok::platform::WindowGuard first;
            zuvok::platform::WindowGuard second;
        }
        queryAGoneWindow();
    },
                 testing::ExitedWithCode (1), "BadWindow");
}

TEST (X11Errors, otherErrorsStillReachTheHandlerThatWasThere)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display";

    EXPECT_EXIT ({
        zuvok::platform::WindowGuard panelOpen;
        freeAPixmapThatNeverWas();
    },
                 testing::ExitedWithCode (1), "BadPixmap");
}
