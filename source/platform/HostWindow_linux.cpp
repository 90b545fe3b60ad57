// The desktop's scale and a window's size, from the X connection JUCE already holds.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/HostWindow.h"

namespace zuvok::platform
{
namespace
{
int integerSetting (const juce::XWindowSystemUtilities::XSettings& settings, const juce::String& name)
{
    const auto setting = settings.getSetting (name);
    return setting.type == juce::XWindowSystemUtilities::XSetting::Type::integer ? setting.integerValue : 0;
}
} // namespace

double desktopScale()
{
    // JUCE reads the settings once the panel's first window exists and follows their changes.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* settings = system != nullptr ? system->getXSettings() : nullptr;
    if (settings == nullptr)
        return 0.0;

    return desktopScaleFromSettings (integerSetting (*settings, juce::XWindowSystem::getWindowScalingFactorSettingName()),
                                     integerSetting (*settings, "Xft/DPI"));
}

WindowSize windowSize (void* nativeWindow)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr || nativeWindow == nullptr)
        return {};

    ::Window root = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (juce::X11Symbols::getInstance()->xGetGeometry (display, (::Drawable) (juce::pointer_sized_uint) nativeWindow,
                                                        &root, &x, &y, &width, &height, &border, &depth) == 0)
        return {};
    return { (int) width, (int) height };
}
} // namespace zuvok::platform
