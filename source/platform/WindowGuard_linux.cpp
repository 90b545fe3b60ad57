// Keeps an X error about a window that has just gone from ending the host while a panel is open.
#include "platform/WindowGuard.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <dlfcn.h>
#include <mutex>

namespace zuvok::platform
{
namespace
{
using SetErrorHandler = XErrorHandler (*) (XErrorHandler);

std::mutex mutex;
int guards = 0;
void* library = nullptr;
SetErrorHandler setErrorHandler = nullptr;
XErrorHandler previous = nullptr;

// Requests JUCE makes about a window it did not create and cannot keep alive.
bool isAWindowGoneWhileQueried (const XErrorEvent& e)
{
    const bool gone = e.error_code == BadWindow || e.error_code == BadDrawable;
    const bool query = e.request_code == X_QueryTree || e.request_code == X_GetWindowAttributes
                       || e.request_code == X_GetGeometry || e.request_code == X_TranslateCoords;
    return gone && query;
}

int onError (Display* display, XErrorEvent* event)
{
    if (event != nullptr && isAWindowGoneWhileQueried (*event))
        return 0;
    return previous != nullptr ? previous (display, event) : 0;
}
} // namespace

WindowGuard::WindowGuard()
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (guards++ > 0)
        return;

    // The library JUCE draws with; held until the last guard goes, so the handler's callers stay.
    library = ::dlopen ("libX11.so.6", RTLD_LAZY);
    if (library == nullptr)
        return;
    setErrorHandler = reinterpret_cast<SetErrorHandler> (::dlsym (library, "XSetErrorHandler"));
    if (setErrorHandler != nullptr)
        previous = setErrorHandler (onError);
}

WindowGuard::~WindowGuard()
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (--guards > 0 || library == nullptr)
        return;

    if (setErrorHandler != nullptr)
    {
        // Put back what was there, unless something else has taken the place of ours since.
        const auto current = setErrorHandler (previous);
        if (current != onError)
            setErrorHandler (current);
    }
    previous = nullptr;
    setErrorHandler = nullptr;
    ::dlclose (library);
    library = nullptr;
}
} // namespace zuvok::platform
