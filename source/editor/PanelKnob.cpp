// The panel's knobs, which the keyboard turns as well as the mouse, and the field over a knob in
// which its exact value is typed.
#include "editor/PanelKnob.h"
#include "editor/PlimoArtwork.h"

#include <cmath>
#include <optional>

namespace colors = plimo::colors;

namespace
{
// Key steps of a knob. The linear knobs step in their own units; the skewed ones (DELAY FACTOR,
// SPEED) step along the knob's travel, so a press turns the pointer as far wherever it stands.
// Every press moves the value by at least what its text shows (0.1 dB, 1 %, x 0.01, 0.01 Hz).
struct KeySteps
{
    const char* id;
    float small, large; // plain units, or fractions of the travel
    bool alongTravel;
    float shownStep;
};

constexpr KeySteps keySteps[] = {
    { "input", 0.5f, 6.0f, false, 0.1f },
    { "feedback", 0.01f, 0.1f, false, 0.01f },
    { "factor", 0.01f, 0.1f, true, 0.01f },
    { "width", 0.01f, 0.1f, false, 0.01f },
    { "speed", 0.01f, 0.1f, true, 0.01f },
    { "mix", 0.01f, 0.1f, false, 0.01f },
};

KeySteps stepsFor (const juce::String& id)
{
    for (const auto& s : keySteps)
        if (id == s.id)
            return s;
    return { "", 0.01f, 0.1f, true, 0.0f };
}

// The normalised value a knob key asks for, or nothing if the key is not one of the knob's.
std::optional<float> keyTarget (const zuvok::TypedParameter& typed, const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return {};

    const juce::RangedAudioParameter& p = typed; // the float parameter hides some of these
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::homeKey)
        return 0.0f;
    if (code == juce::KeyPress::endKey)
        return 1.0f;
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        return p.getDefaultValue();

    const auto steps = stepsFor (p.paramID);
    float direction = 0.0f, size = 0.0f;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        direction = 1.0f, size = steps.small;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        direction = -1.0f, size = steps.small;
    else if (code == juce::KeyPress::pageUpKey)
        direction = 1.0f, size = steps.large;
    else if (code == juce::KeyPress::pageDownKey)
        direction = -1.0f, size = steps.large;
    else
        return {};

    const auto& range = p.getNormalisableRange();
    const float now = typed.get();
    float to = steps.alongTravel ? range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (now) + direction * size))
                                 : now + direction * size;

    if (const float shown = steps.shownStep; shown > 0.0f)
    {
        to = std::round (to / shown) * shown;
        if (direction * (to - now) < 0.5f * shown)
            to = std::round (now / shown) * shown + direction * shown;
    }
    return range.convertTo0to1 (range.snapToLegalValue (to));
}

// A value the parameter already has is not sent again.
void writeAsCompleteGesture (juce::RangedAudioParameter& p, float normalised)
{
    if (std::abs (normalised - p.getValue()) < 1.0e-7f)
        return;
    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
}
} // namespace

//==============================================================================
// The bubble a drag shows (JUCE's slider keeps its own to itself): the same look-and-feel calls,
// the same place beside the knob, in the same parent, gone after the same time-out once the keys
// stop.
struct ZuvokKnob::Bubble : juce::BubbleComponent, juce::Timer
{
    explicit Bubble (ZuvokKnob& k) : knob (k), font (k.getLookAndFeel().getSliderPopupFont (k))
    {
        setAlwaysOnTop (true);
        setAllowedPlacement (k.getLookAndFeel().getSliderPopupPlacement (k));
        setLookAndFeel (&k.getLookAndFeel());
    }

    ~Bubble() override { setLookAndFeel (nullptr); }

    void show (const juce::String& newText)
    {
        text = newText;
        BubbleComponent::setPosition (&knob);
        setVisible (true);
        repaint();
        startTimer (hideAfterMs);
    }

    void paintContent (juce::Graphics& g, int w, int h) override
    {
        g.setFont (font);
        g.setColour (knob.findColour (juce::TooltipWindow::textColourId, true));
        g.drawFittedText (text, juce::Rectangle<int> (w, h), juce::Justification::centred, 1);
    }

    void getContentSize (int& w, int& h) override
    {
        w = font.getStringWidth (text) + 18;
        h = (int) (font.getHeight() * 1.6f);
    }

    void timerCallback() override
    {
        stopTimer();
        setVisible (false);
    }

    static constexpr int hideAfterMs = 2000; // the drag bubble's hover time-out
    ZuvokKnob& knob;
    juce::Font font;
    juce::String text;
};

ZuvokKnob::ZuvokKnob()
{
    // A click gives the knob the keys as Tab does: after a click on FEEDBACK, an arrow turns it.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

ZuvokKnob::~ZuvokKnob() = default;

juce::Component* ZuvokKnob::keyBubble() const { return bubble != nullptr && bubble->isVisible() ? bubble.get() : nullptr; }

void ZuvokKnob::showKeyBubble()
{
    auto* parent = getParentComponent();
    if (parent == nullptr || parameter == nullptr)
        return;
    if (bubble == nullptr)
        bubble = std::make_unique<Bubble> (*this);
    if (bubble->getParentComponent() != parent)
        parent->addChildComponent (*bubble);
    bubble->toFront (false);
    bubble->show (parameter->getCurrentValueAsText());
}

void ZuvokKnob::focusLost (FocusChangeType cause)
{
    if (bubble != nullptr)
        bubble->setVisible (false);
    juce::Slider::focusLost (cause);
}

juce::PopupMenu ZuvokKnob::contextMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem ("Type a value...", [knob = SafePointer<ZuvokKnob> (this)]
                  {
                      if (knob != nullptr && knob->onTypeValue != nullptr)
                          knob->onTypeValue();
                  });
    return menu;
}

bool ZuvokKnob::keyPressed (const juce::KeyPress& key)
{
    if (parameter == nullptr)
        return false;
    if (keyForField != nullptr && keyForField (key))
        return true;

    if (key == juce::KeyPress::returnKey)
    {
        if (onTypeValue != nullptr)
            onTypeValue();
        return true;
    }

    if (const auto target = keyTarget (*parameter, key))
    {
        writeAsCompleteGesture (*parameter, *target);
        showKeyBubble();
        if (onKeysUsed != nullptr)
            onKeysUsed();
        return true;
    }
    return false;
}

// The right button opens the menu and never turns the knob.
void ZuvokKnob::mouseDown (const juce::MouseEvent& e)
{
    if (bubble != nullptr)
        bubble->setVisible (false); // a drag shows its own
    if (e.mods.isPopupMenu())
        contextMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
    else
        juce::Slider::mouseDown (e);
}

void ZuvokKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseDrag (e);
}

void ZuvokKnob::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseUp (e);
}

void ZuvokKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        juce::Slider::mouseDoubleClick (e);
}

//==============================================================================
ZuvokValueField::ZuvokValueField()
{
    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    setSelectAllWhenFocused (true);
    setInputRestrictions (24);
    setJustification (juce::Justification::centred);
    setIndents (3, 2);
    setBorder ({});
    setFont (PlimoFonts::mono (11.0f));

    // The field paints its own rounded ground and rim.
    setColour (backgroundColourId, juce::Colours::transparentBlack);
    setColour (outlineColourId, juce::Colours::transparentBlack);
    setColour (focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (textColourId, colors::white_);
    setColour (highlightColourId, colors::accentTeal.withAlpha (0.4f));
    setColour (highlightedTextColourId, colors::white_);
    setColour (juce::CaretComponent::caretColourId, colors::gold);
}

void ZuvokValueField::open (ZuvokKnob& knob)
{
    if (knob.parameter == nullptr)
        return;

    target = &knob;
    focusWasOnKnob = knob.hasKeyboardFocus (false);
    refused = false;

    // In the knob's own panel units, centred on it.
    setTransform (knob.getTransform());
    setBounds (juce::Rectangle<int> (72, 20).withCentre (knob.getBounds().getCentre()));
    setText (knob.parameter->getCurrentValueAsText(), false);
    applyFontToAllText (PlimoFonts::mono (11.0f));
    setVisible (true);
    toFront (false);
    keepsFocus = true;
    grabKeyboardFocus();
    selectAll();
}

void ZuvokValueField::cancel() { close (true); }

bool ZuvokValueField::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        commit();
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    // The mark of a refused text goes once the text is changed.
    const auto before = getText();
    const bool used = juce::TextEditor::keyPressed (key);
    if (refused && getText() != before)
    {
        refused = false;
        repaint();
    }
    return used;
}

void ZuvokValueField::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    // The focus has already gone where it was going.
    close (false);
}

void ZuvokValueField::commit()
{
    auto* knob = target.getComponent();
    if (knob == nullptr || knob->parameter == nullptr)
    {
        close (false);
        return;
    }

    const auto value = knob->parameter->normalisedForText (getText());
    if (! value)
    {
        refused = true;
        selectAll();
        repaint();
        return;
    }

    writeAsCompleteGesture (*knob->parameter, *value);
    close (true);
}

void ZuvokValueField::close (bool returnFocus)
{
    auto knob = target;
    if (knob == nullptr)
        return;
    target = nullptr;
    keepsFocus = false;

    // A field that hides with the focus hands it to the editor.
    if (returnFocus && focusWasOnKnob)
        knob->grabKeyboardFocus();
    setVisible (false);
}

void ZuvokValueField::paint (juce::Graphics& g)
{
    g.setColour (colors::winBg);
    g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 3.0f);
}

void ZuvokValueField::paintOverChildren (juce::Graphics& g)
{
    const auto rim = refused ? colors::accentCoral : (hasKeyboardFocus (true) ? colors::gold : colors::modBdrOn);
    g.setColour (rim);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.75f), 3.0f, 1.2f);
}
