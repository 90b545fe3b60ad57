#include "PanelDialogs.h"

#include <cmath>

namespace zuvok::dialogs
{
juce::Rectangle<int> usableAreaFor (const juce::Component& anchor)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = anchor.isShowing() ? displays.getDisplayForRect (anchor.getScreenBounds())
                                             : displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int> (0, 0, 1024, 768);
}

void placeOver (juce::Component& dialog, const juce::Component& anchor)
{
    const auto area = usableAreaFor (anchor);
    const auto centre = anchor.isShowing() ? anchor.getScreenBounds().getCentre() : area.getCentre();
    const auto bounds = dialog.getBounds().withCentre (centre).constrainedWithin (area);
    dialog.setBounds (bounds);

    juce::Component::SafePointer<juce::Component> safeDialog (&dialog);
    for (const int delayMs : { 100, 400 })
        juce::Timer::callAfterDelay (delayMs, [safeDialog, bounds]
                                     {
                                         if (safeDialog != nullptr && safeDialog->isShowing())
                                             safeDialog->setBounds (bounds);
                                     });
}

void focusOnceShown (juce::Component& target)
{
    constexpr int tryEveryMs = 20, triesFor = 100; // two seconds

    struct Attempt
    {
        static void after (juce::Component::SafePointer<juce::Component> component, int triesLeft)
        {
            juce::Timer::callAfterDelay (tryEveryMs, [component, triesLeft]
                                         {
                                             if (component == nullptr || ! component->isShowing())
                                                 return;
                                             component->grabKeyboardFocus();
                                             if (! component->hasKeyboardFocus (false) && triesLeft > 0)
                                                 after (component, triesLeft - 1);
                                         });
        }
    };

    target.grabKeyboardFocus();
    if (! target.hasKeyboardFocus (false))
        Attempt::after (&target, triesFor);
}
} // namespace zuvok::dialogs

//==============================================================================
ZuvokMessageBox::MessageText::MessageText (const juce::String& text, juce::LookAndFeel& look, float maxWidth)
    : message (text)
{
    juce::AttributedString s;
    s.append (message, look.getAlertWindowMessageFont(), look.findColour (juce::AlertWindow::textColourId));
    s.setJustification (juce::Justification::horizontallyCentred);
    layout.createLayout (s, maxWidth);

    // The alert window gives its own components 80 % of its width, and is at least 350 wide: at
    // 280 or more the text stays centred under the title.
    setSize (juce::jmax (280, (int) std::ceil (layout.getWidth()) + 2), (int) std::ceil (layout.getHeight()));
    setInterceptsMouseClicks (false, false);
}

void ZuvokMessageBox::MessageText::paint (juce::Graphics& g) { layout.draw (g, getLocalBounds().toFloat()); }

ZuvokMessageBox::ZuvokMessageBox (const juce::String& title, const juce::String& message,
                                  juce::LookAndFeel& look, float maxTextWidth)
    : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon),
      text (message, look, maxTextWidth)
{
    setLookAndFeel (&look);
    addCustomComponent (&text);
    addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
}

ZuvokMessageBox::~ZuvokMessageBox() = default;
