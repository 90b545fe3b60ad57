// Windows ends no process over a window that has just gone: nothing to guard.
#include "platform/WindowGuard.h"

namespace zuvok::platform
{
WindowGuard::WindowGuard() = default;
WindowGuard::~WindowGuard() = default;
} // namespace zuvok::platform
