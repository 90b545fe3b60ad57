#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Dialog windows of the editor: in the look-and-feel's alert-window colours and fonts, and placed
// over the plug-in's window.
namespace zuvok::dialogs
{
// Centres a dialog window over the anchor's window, kept whole inside the usable area of the
// display the anchor is on (the main display when the anchor is not on screen). Placed again
// shortly after it opens: while a window manager frames a new window, JUCE can take the frame's
// first position, (0, 0), for the window's own.
void placeOver (juce::Component& dialog, const juce::Component& anchor);

// Gives a component of a dialog that has just opened the keyboard focus. The window system hands
// a new window the focus only once it is mapped, so this tries until the focus has arrived.
void focusOnceShown (juce::Component&);

// The usable area of the display the anchor is on, or of the main display.
juce::Rectangle<int> usableAreaFor (const juce::Component& anchor);
} // namespace zuvok::dialogs

// A message box with one "OK" button, as wide as its longest line, so that only the message's own
// line breaks break it (JUCE's alert window balances line lengths and wraps its own way).
class ZuvokMessageBox : public juce::AlertWindow
{
public:
    // maxTextWidth bounds a message line; a longer line wraps.
    ZuvokMessageBox (const juce::String& title, const juce::String& message, juce::LookAndFeel&, float maxTextWidth);
    ~ZuvokMessageBox() override;

    const juce::TextLayout& getMessageLayout() const noexcept { return text.layout; }

private:
    struct MessageText : juce::Component
    {
        MessageText (const juce::String&, juce::LookAndFeel&, float maxWidth);
        void paint (juce::Graphics&) override;

        juce::String message;
        juce::TextLayout layout;
    };

    MessageText text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuvokMessageBox)
};
