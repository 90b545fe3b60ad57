// The desktop's XSETTINGS values the LV2 panel takes its scale from where the host gives none:
// whatever a program publishes there (two integers), the panel's scale is a number within its own
// sizes, 75 % to 200 %.

#include "FuzzEntry.h"
#include "platform/HostWindow.h"
#include "plugin/Lv2UiScale.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    int32_t values[2] {};
    std::memcpy (values, data, size < sizeof (values) ? size : sizeof (values));

    const auto scale = zuvok::lv2::panelScaleForDesktop (zuvok::platform::desktopScaleFromSettings (values[0], values[1]));
    if (! (scale >= 0.75f && scale <= 2.0f))
        std::abort();
    return 0;
}
