# The LV2 panel at the desktop's scale in a host that gives it none; edits of the copy that
# cmake/ZuvokLv2Client.cmake compiles. JUCE 7.0.5 keeps a plug-in at scale 1 and takes a scale
# only from the ui:scaleFactor option, which jalv 1.6 with GTK does not send; yet at GDK scale 2
# GTK doubles the window it gives the panel, so the panel sat at scale 1 in its top-left quarter.
# - Where the host gives ui:scaleFactor, it is used as before.
# - Otherwise the desktop's scale (source/platform/HostWindow.h) within the panel's own sizes
#   (source/plugin/Lv2UiScale.h): the panel opens at it, tells the host its size in the host's
#   units (pixels over that scale) and fills the window the host gives, keeping its shape, when
#   that window changes or the host sizes the panel's window to its own units.
# - At scale 1, or where the desktop publishes no scale, nothing changes.

zuvok_juce_edit([[
#include <fstream>
]] [[
#include <fstream>

#include "platform/HostWindow.h"
#include "plugin/Lv2UiScale.h"
]])

zuvok_juce_edit([[
        editor->setScaleFactor (getScaleFactor());
        requestResize();

        startTimerHz (25);
]] [[
        editor->setScaleFactor (getScaleFactor());
        takeDesktopScale();
        requestResize();
        openInHostUnits();

        startTimerHz (25);
]])

zuvok_juce_edit([[
    void resized() override
    {
        const ScopedValueSetter<bool> scope (hostRequestedResize, true);
]] [[
    void resized() override
    {
        if (fillHostWindow() || waitingForHostWindow)
            return;

        const ScopedValueSetter<bool> scope (hostRequestedResize, true);
]])

zuvok_juce_edit([[
    void updateScale()
    {
        editor->setScaleFactor (getScaleFactor());
]] [[
    void updateScale()
    {
        leaveDesktopScale();
        editor->setScaleFactor (getScaleFactor());
]])

zuvok_juce_edit([[
    Rectangle<int> getSizeToContainChild() const
    {
]] [[
    void takeDesktopScale()
    {
        if (scaleFactor.hasValue())
            return;

        desktopScale = zuvok::lv2::panelScaleForDesktop (zuvok::platform::desktopScale());
        if (desktopScale == 1.0f)
            return;

        editor->setBoundsConstrained ({ roundToInt ((float) editor->getWidth() * desktopScale),
                                        roundToInt ((float) editor->getHeight() * desktopScale) });
    }

    // The panel's window opens at the size asked of the host, in the host's units (GTK takes it
    // for the size the panel likes), and the panel is laid out again once the host's window comes.
    void openInHostUnits()
    {
        if (desktopScale == 1.0f)
            return;

        waitingForHostWindow = true;
        const ScopedValueSetter<bool> scope (sizingItself, true);
        setSize (roundToInt ((float) getWidth() / desktopScale), roundToInt ((float) getHeight() / desktopScale));
    }

    // A host that gives a scale after all takes over from the desktop's.
    void leaveDesktopScale()
    {
        if (desktopScale == 1.0f)
            return;

        waitingForHostWindow = false;
        const auto scale = std::exchange (desktopScale, 1.0f);
        editor->setBoundsConstrained ({ roundToInt ((float) editor->getWidth() / scale),
                                        roundToInt ((float) editor->getHeight() / scale) });
    }

    // Polled: a host may resize the window it gives without resizing the panel's.
    void followHostWindow()
    {
        if (desktopScale == 1.0f)
            return;

        const auto size = zuvok::platform::windowSize (parent);
        if (size.width == hostWindowSize.width && size.height == hostWindowSize.height)
            return;

        hostWindowSize = size;
        fillHostWindow();
    }

    // True when the panel has been laid out anew to fill the host's window. The panel's own
    // resizing (its corner) is left to the host to follow.
    bool fillHostWindow()
    {
        if (desktopScale == 1.0f || sizingItself)
            return false;

        const auto size = zuvok::platform::windowSize (parent);
        const Rectangle<int> filled { size.width, size.height };
        if (filled.isEmpty() || (getBounds() == filled && ! waitingForHostWindow))
            return false;

        const ScopedValueSetter<bool> scope (sizingItself, true);
        waitingForHostWindow = false;
        if (getBounds() == filled)
            resized();
        else
            setBounds (filled);
        return true;
    }

    Rectangle<int> getSizeToContainChild() const
    {
]])

zuvok_juce_edit([[
    void timerCallback() override
    {
]] [[
    void timerCallback() override
    {
        followHostWindow();

]])

zuvok_juce_edit([[
        if (auto* fn = resizeFeature->ui_resize)
            fn (resizeFeature->handle, bounds.getWidth(), bounds.getHeight());

        setSize (bounds.getWidth(), bounds.getHeight());
]] [[
        if (auto* fn = resizeFeature->ui_resize)
            fn (resizeFeature->handle, roundToInt ((float) bounds.getWidth() / desktopScale),
                roundToInt ((float) bounds.getHeight() / desktopScale));

        const ScopedValueSetter<bool> scope (sizingItself, true);
        setSize (bounds.getWidth(), bounds.getHeight());
]])

zuvok_juce_edit([[
    std::vector<float> seenValues;
]] [[
    std::vector<float> seenValues;
    float desktopScale = 1.0f; // 1 where the host gives a scale or the desktop is at 1
    zuvok::platform::WindowSize hostWindowSize;
    bool sizingItself = false, waitingForHostWindow = false;
]])
