// Windows hands a plug-in its scale and its window's size through the host.
#include "platform/HostWindow.h"

namespace zuvok::platform
{
double desktopScale() { return 0.0; }
WindowSize windowSize (void*) { return {}; }
} // namespace zuvok::platform
