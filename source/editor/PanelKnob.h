// The panel's knobs, which the keyboard turns as well as the mouse, and the field over a knob in
// which its exact value is typed.
#pragma once

#include "plugin/ParameterLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A rotary knob on its parameter. The mouse turns it as JUCE's slider does; the keyboard turns it
// once Tab or a click has given it the focus: the arrows by a small step, Page Up and Page Down by
// a large one, Home and End to its ends, Delete or Backspace to its default, each key one complete
// host gesture, its value shown meanwhile in the bubble a drag shows. Return, or "Type a value..."
// in its right-click menu, asks for a typed value.
class ZuvokKnob : public juce::Slider
{
public:
    ZuvokKnob();
    ~ZuvokKnob() override;

    zuvok::TypedParameter* parameter = nullptr; // set by the editor, which holds the processor
    std::function<void()> onTypeValue;
    std::function<void()> onKeysUsed; // a key has acted on the knob
    std::function<bool (const juce::KeyPress&)> keyForField; // true: the key went to the value field

    // The right-click menu.
    juce::PopupMenu contextMenu();

    // The bubble that shows the value while keys turn the knob, or null.
    juce::Component* keyBubble() const;

    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void showKeyBubble();

    struct Bubble;
    std::unique_ptr<Bubble> bubble;
};

// One line over a knob, in the panel's colours and type, for the knob's exact value. It opens
// with the value's text selected, so typing replaces it; Return sets what was typed through the
// parameter's own reading of texts as one complete host gesture, and keeps the field open, marked,
// when the text is no value; Escape, or the focus going elsewhere, closes it with nothing changed.
class ZuvokValueField : public juce::TextEditor
{
public:
    ZuvokValueField();

    void open (ZuvokKnob&);
    void cancel();

    ZuvokKnob* knob() const { return target.getComponent(); }
    bool isRefused() const { return refused; }

    // Open, yet without the keys, which it never gave away: after a menu the window gets the
    // keyboard back late and hands it to what had it before the menu, passing over the field.
    bool isOwedFocus() const { return keepsFocus && isVisible() && ! hasKeyboardFocus (false); }

    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    void commit();
    void close (bool returnFocus);

    juce::Component::SafePointer<ZuvokKnob> target;
    bool focusWasOnKnob = false;
    bool refused = false;
    bool keepsFocus = false; // from opening until closing
};
