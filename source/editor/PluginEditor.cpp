// The plug-in's editor: creates the panel's controls, wires them to the parameters, lays them out.
#include "editor/PluginEditor.h"
#include "editor/PlimoArtwork.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float panelWidth = 1280.0f;
constexpr float panelHeight = 228.0f;

juce::Rectangle<int> rangeButtonBounds (int index) { return { 456 + 38 * index, 131, 34, 30 }; }
const juce::Rectangle<int> infiniteButtonBounds { 692, 131, 34, 30 };
const juce::Rectangle<int> presetBarBounds { 940, 16, 240, 22 };

constexpr const char* rangeButtonNames[6] = { "HI", "MID", "LO", "DOUBLE", "SHORT", "LONG" };
constexpr int rangeButtonStyles[6] = { 0, 0, 0, 1, 2, 2 };

// Shift, Alt/Option and the Mac's Command bit; Ctrl alone keeps a click plain.
constexpr int jamModifierFlags = 0x0D;

// The panel's controls in the order Tab visits them. None is the default: the editor keeps the
// focus its window gets, so no control takes a key (Space, Return) until Tab has been pressed.
struct PanelTraverser : juce::ComponentTraverser
{
    explicit PanelTraverser (std::vector<juce::Component*> controls) : order (std::move (controls)) {}

    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
    juce::Component* getNextComponent (juce::Component* c) override { return neighbour (c, 1); }
    juce::Component* getPreviousComponent (juce::Component* c) override { return neighbour (c, -1); }
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return order; }

    // The next or previous control, round the end; the first or last from outside the order.
    juce::Component* after (juce::Component* c, bool forward)
    {
        if (auto* next = neighbour (c, forward ? 1 : -1))
            return next;
        if (order.empty())
            return nullptr;
        return forward ? order.front() : order.back();
    }

private:
    juce::Component* neighbour (juce::Component* c, int by)
    {
        const auto at = std::find (order.begin(), order.end(), c);
        if (at == order.end())
            return nullptr;
        const auto index = (at - order.begin()) + by;
        return index >= 0 && index < (std::ptrdiff_t) order.size() ? order[(size_t) index] : nullptr;
    }

    std::vector<juce::Component*> order;
};
} // namespace

//==============================================================================
struct ZuvokAudioProcessorEditor::Knob
{
    ZuvokKnob ZuvokAudioProcessorEditor::*slider;
    std::unique_ptr<SliderAttachment> ZuvokAudioProcessorEditor::*attachment;
    const char* parameterId;
    int accent;
    bool bipolar;
    int wear;
    const juce::Rectangle<int>* bounds;
};

const std::array<ZuvokAudioProcessorEditor::Knob, 6> ZuvokAudioProcessorEditor::knobs { {
    { &ZuvokAudioProcessorEditor::inputKnob, &ZuvokAudioProcessorEditor::inputAttachment, "input", 0, false, 1, &geo::inputK },
    { &ZuvokAudioProcessorEditor::feedbackKnob, &ZuvokAudioProcessorEditor::feedbackAttachment, "feedback", 0, true, 0, &geo::feedbackK },
    { &ZuvokAudioProcessorEditor::factorKnob, &ZuvokAudioProcessorEditor::factorAttachment, "factor", 1, false, 0, &geo::factorK },
    { &ZuvokAudioProcessorEditor::widthKnob, &ZuvokAudioProcessorEditor::widthAttachment, "width", 2, false, 0, &geo::widthK },
    { &ZuvokAudioProcessorEditor::speedKnob, &ZuvokAudioProcessorEditor::speedAttachment, "speed", 2, false, 3, &geo::speedK },
    { &ZuvokAudioProcessorEditor::mixKnob, &ZuvokAudioProcessorEditor::mixAttachment, "mix", 1, true, 2, &geo::mixK },
} };

ZuvokAudioProcessorEditor::ZuvokAudioProcessorEditor (ZuvokAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p), presetBar (presetsOf (p))
{
    setLookAndFeel (&panelLookAndFeel);

    auto& tree = processorRef.apvts;
    for (const auto& k : knobs)
        setupKnob (this->*k.slider, k.accent, k.bipolar, k.wear);
    for (const auto& k : knobs)
    {
        auto& knob = this->*k.slider;
        this->*k.attachment = std::make_unique<SliderAttachment> (tree, k.parameterId, knob);
        knob.parameter = dynamic_cast<zuvok::TypedParameter*> (tree.getParameter (k.parameterId));
        jassert (knob.parameter != nullptr);
        knob.setTitle (knob.parameter->getName (64));
        knob.onTypeValue = [this, &knob] { valueField.open (knob); };
        knob.onKeysUsed = [this] { keysUsed(); };
        knob.keyForField = [this] (const juce::KeyPress& key) { return keyForField (key); };
    }

    for (int i = 0; i < 6; ++i)
    {
        auto& button = *(rangeButtons[(size_t) i] = std::make_unique<ZuvokPushButton> (rangeButtonNames[i], rangeButtonStyles[i]));
        addAndMakeVisible (button);
        button.onClick = [this, i] { rangeButtonClicked (i, juce::ModifierKeys::currentModifiers); };
        button.onKeyClick = [this, i] (juce::ModifierKeys modifiers) { rangeButtonClicked (i, modifiers); };
    }

    const auto stateChanged = [this] (float) { updateRangeButtonStates(); };
    if (auto* range = tree.getParameter ("range"))
        rangeAttachment = std::make_unique<juce::ParameterAttachment> (*range, stateChanged, nullptr);
    if (auto* jam = tree.getParameter ("jam_mask"))
        jamAttachment = std::make_unique<juce::ParameterAttachment> (*jam, stateChanged, nullptr);
    updateRangeButtonStates();

    addAndMakeVisible (infiniteButton);
    infiniteButton.setClickingTogglesState (true);
    infiniteButton.glowSource = &infiniteBlink;
    infiniteAttachment = std::make_unique<ButtonAttachment> (tree, "infinite", infiniteButton);

    addAndMakeVisible (outputSwitch);
    outputSwitch.setTooltip ("OUTPUT: pushed IN = simulated stereo (the phase-shifted second jack); OUT = the normal mono output");
    simStereoAttachment = std::make_unique<ButtonAttachment> (tree, "sim_stereo", outputSwitch);

    addAndMakeVisible (presetBar);
    addChildComponent (valueField);

    // The editor itself takes the focus when its window gets it (or on a click on the bare
    // panel): keys then come to it, not to whatever holds it in the host, so Tab finds a control.
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    addMouseListener (&pointerWatch, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // A restored setting shows at once, not only once sound has run.
    if (! processorRef.engineHasRun.load (std::memory_order_relaxed))
        delayPointerMs = restingDelay.msFor (processorRef.controlsFromParameters());
    shown = { limitLampLevel, activeLampLevel, delayPointerMs };

    startTimer (33);

    setResizable (true, true);
    setResizeLimits (960, 171, 2560, 456);
    getConstrainer()->setFixedAspectRatio (1280.0 / 228.0);
    setSize ((int) panelWidth, (int) panelHeight);
    focusOrder = panelFocusOrder();
}

ZuvokAudioProcessorEditor::~ZuvokAudioProcessorEditor()
{
    for (auto& c : windowControls)
        if (c != nullptr)
            c->removeKeyListener (&windowControlKeys);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeMouseListener (&pointerWatch);
    stopTimer();
    setLookAndFeel (nullptr);
}

ZuvokPresetBar::Presets ZuvokAudioProcessorEditor::presetsOf (ZuvokAudioProcessor& p)
{
    return { p.presetDir, p.currentPresetName,
             [&p] (const juce::XmlElement& xml) { return p.restoreParameters (xml); },
             [&p] { return p.stateTree().createXml(); } };
}

void ZuvokAudioProcessorEditor::setupKnob (ZuvokKnob& s, int accent, bool bipolar, int wear)
{
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    s.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    s.setPopupDisplayEnabled (true, false, this, 2000);
    s.getProperties().set ("accent", accent);
    s.getProperties().set ("bipolar", bipolar);
    s.getProperties().set ("wear", wear);
    addAndMakeVisible (s);
}

void ZuvokAudioProcessorEditor::paint (juce::Graphics& g)
{
    panelPainting.paint (g, getWidth(), getHeight(), uiScale, { limitLampLevel, activeLampLevel, delayPointerMs });
}

void ZuvokAudioProcessorEditor::resized()
{
    uiScale = (float) getWidth() / panelWidth;
    const auto t = juce::AffineTransform::scale (uiScale);

    // Children keep panel-unit bounds; the transform scales them, so their painting never sees it.
    const auto place = [&t] (juce::Component& child, juce::Rectangle<int> bounds)
    {
        child.setTransform (t);
        child.setBounds (bounds);
    };

    for (const auto& k : knobs)
        place (this->*k.slider, *k.bounds);
    for (int i = 0; i < 6; ++i)
        place (*rangeButtons[(size_t) i], rangeButtonBounds (i));
    place (infiniteButton, infiniteButtonBounds);
    place (outputSwitch, geo::outputSw);
    place (presetBar, presetBarBounds);
}

int ZuvokAudioProcessorEditor::nearestValueOf (const char* parameterId) const
{
    // Asked of the parameter itself: the tree's raw value is updated by a listener that may run
    // after the attachment callback which asks.
    const auto* param = processorRef.apvts.getParameter (parameterId);
    return (int) std::lround (param->convertFrom0to1 (param->getValue()));
}

// A click and Space or Return on a focused button both come here, each with its own modifiers.
void ZuvokAudioProcessorEditor::rangeButtonClicked (int index, juce::ModifierKeys modifiers)
{
    const bool jam = (modifiers.getRawFlags() & jamModifierFlags) != 0;
    const int range = nearestValueOf ("range");
    const int jamMask = nearestValueOf ("jam_mask");

    const auto write = [] (const std::unique_ptr<juce::ParameterAttachment>& attachment, int value)
    {
        if (attachment != nullptr)
            attachment->setValueAsCompleteGesture ((float) value);
    };
    // One button in is always "range" with an empty mask; two or more are the mask.
    const auto selectSingle = [&] (int button)
    {
        write (rangeAttachment, button);
        if (jamMask != 0)
            write (jamAttachment, 0);
    };

    if (! jam)
    {
        selectSingle (index);
        return;
    }

    const int current = jamMask > 0 ? jamMask : (jamMask == -1 ? 0 : 1 << range);
    const int bit = 1 << index;

    if (current == bit)
    {
        write (jamAttachment, -1);
        return;
    }

    const int next = current ^ bit;
    if (juce::countNumberOfBits ((juce::uint32) next) >= 2)
        write (jamAttachment, next);
    else
        selectSingle (juce::findHighestSetBit ((juce::uint32) next));
}

void ZuvokAudioProcessorEditor::updateRangeButtonStates()
{
    const int jamMask = nearestValueOf ("jam_mask");
    const int range = nearestValueOf ("range");

    for (int i = 0; i < 6; ++i)
    {
        const bool on = jamMask > 0 ? (jamMask & (1 << i)) != 0 : (jamMask != -1 && range == i);
        rangeButtons[(size_t) i]->setToggleState (on, juce::dontSendNotification);
    }
}

void ZuvokAudioProcessorEditor::timerCallback()
{
    auto& e = processorRef.engine;

    const float a = juce::jmin ((e.inputPeak.load() - 0.05f) * 4.0f, 1.0f);
    activeLampLevel = juce::jmax (activeLampLevel * 0.86f, juce::jmax (a, 0.0f));
    limitLampLevel = juce::jmax (limitLampLevel * 0.8f, e.overloadLevel.load());
    if (processorRef.engineHasRun.load (std::memory_order_relaxed))
        delayPointerMs += (e.delayMsDisplay.load() - delayPointerMs) * 0.5f;
    else
        delayPointerMs = restingDelay.msFor (processorRef.controlsFromParameters());

    const bool infiniteActive = e.infiniteActive.load();
    if (infiniteActive)
    {
        const auto t = (float) juce::Time::getMillisecondCounterHiRes();
        infiniteBlink = 0.5f + 0.5f * std::sin (t * 7.539823f * 0.001f); // 1.2 Hz
        infiniteButton.repaint();
    }
    else if (wasInfiniteActive)
    {
        infiniteBlink = 1.0f;
        infiniteButton.repaint();
    }
    wasInfiniteActive = infiniteActive;

    // Only what shows a change is painted again; an idle panel costs nothing.
    if (! ZuvokPanelPainting::lampsLookAlike (limitLampLevel, shown.limitLamp)
        || ! ZuvokPanelPainting::lampsLookAlike (activeLampLevel, shown.activeLamp))
    {
        shown.limitLamp = limitLampLevel;
        shown.activeLamp = activeLampLevel;
        repaintPanelArea (ZuvokPanelPainting::lampArea);
    }

    if (ZuvokPanelPainting::delayPointerX (delayPointerMs) != ZuvokPanelPainting::delayPointerX (shown.pointerMs))
    {
        shown.pointerMs = delayPointerMs;
        repaintPanelArea (ZuvokPanelPainting::delayScaleArea);
    }
}

void ZuvokAudioProcessorEditor::repaintPanelArea (juce::Rectangle<float> panelArea)
{
    const auto area = (panelArea * uiScale).getSmallestIntegerContainer().expanded (2).getIntersection (getLocalBounds());
    if (! area.isEmpty())
        repaint (area);
}

//==============================================================================
// Reading order on the panel: the header's row (preset box, SAVE) above the plate's, each row
// from left to right, as the layout places the controls.
std::vector<juce::Component*> ZuvokAudioProcessorEditor::panelFocusOrder()
{
    std::vector<juce::Component*> controls;
    for (const auto& k : knobs)
        controls.push_back (&(this->*k.slider));
    for (auto& button : rangeButtons)
        controls.push_back (button.get());
    controls.push_back (&infiniteButton);
    controls.push_back (&outputSwitch);
    for (auto* child : presetBar.getChildren())
        if (child->getWantsKeyboardFocus())
            controls.push_back (child);

    const auto place = [this] (juce::Component* c)
    {
        auto bounds = c->getBounds();
        for (auto* parent = c->getParentComponent(); parent != nullptr && parent != this; parent = parent->getParentComponent())
            bounds += parent->getPosition();
        return std::pair { bounds.getY() >= (int) geo::plate.getY(), bounds.getX() };
    };
    std::stable_sort (controls.begin(), controls.end(), [&] (auto* a, auto* b) { return place (a) < place (b); });
    return controls;
}

std::unique_ptr<juce::ComponentTraverser> ZuvokAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<PanelTraverser> (focusOrder);
}

bool ZuvokAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::tabKey))
        return false;
    moveFocus (! key.getModifiers().isShiftDown());
    return true;
}

bool ZuvokAudioProcessorEditor::WindowControlKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return editor.keyPressed (key);
}

void ZuvokAudioProcessorEditor::addWindowControls (const std::vector<juce::Component*>& controls)
{
    for (auto* c : controls)
    {
        if (c == nullptr)
            continue;
        // Only the keys bring them the focus, as they do the panel's buttons.
        c->setWantsKeyboardFocus (true);
        c->setMouseClickGrabsKeyboardFocus (false);
        c->addKeyListener (&windowControlKeys);
        windowControls.emplace_back (c);
        focusOrder.push_back (c);
    }
}

// A window control that is not on the screen (the app's Settings... once the input is on) is
// passed by.
void ZuvokAudioProcessorEditor::moveFocus (bool forward)
{
    auto* from = getCurrentlyFocusedComponent();
    if (from == &valueField)
        from = valueField.knob();

    PanelTraverser order (focusOrder);
    auto* to = order.after (from, forward);
    for (size_t tries = 0; to != nullptr && ! to->isShowing() && tries < focusOrder.size(); ++tries)
        to = order.after (to, forward);
    if (to != nullptr && to->isShowing())
    {
        keyboardInUse = true;
        to->grabKeyboardFocus();
    }
    updateFocusRing();
}

// The pointer takes over from the keys: the ring goes, and the focus goes to the editor unless a
// control that takes it from clicks (a knob, the preset box, the value field) has just done so. No
// key then reaches a control that was neither clicked nor seen to be focused, and Tab goes on from
// there after any click on the panel.
void ZuvokAudioProcessorEditor::pointerUsed (const juce::MouseEvent& e)
{
    keyboardInUse = false;
    lastKeyControl = nullptr;
    if (valueField.isVisible() && e.eventComponent != &valueField && ! valueField.isParentOf (e.eventComponent))
        valueField.cancel();
    auto* focused = getCurrentlyFocusedComponent();
    if (focused == nullptr || ! isParentOf (focused) || ! focused->getMouseClickGrabsKeyboardFocus())
        grabKeyboardFocus();
    updateFocusRing();
}

// A window that holds the panel inside its own frame (the standalone app's) takes the focus it is
// given for itself, where Tab finds nothing; the panel takes it on, so keys reach the controls. The
// control the keys last reached gets it back, as after a dialog closes.
void ZuvokAudioProcessorEditor::globalFocusChanged (juce::Component* focused)
{
    // The value field takes the keys the moment it opens, however it was opened.
    if (valueField.isOwedFocus() && focused != nullptr && (focused == this || isParentOf (focused) || focused->isParentOf (this)))
    {
        valueField.grabKeyboardFocus();
        return;
    }

    if (keyboardInUse && std::find (focusOrder.begin(), focusOrder.end(), focused) != focusOrder.end())
        lastKeyControl = focused;

    if (focused != nullptr && focused != this && focused->isParentOf (this) && isShowing())
    {
        if (lastKeyControl != nullptr && lastKeyControl->isShowing())
            lastKeyControl->grabKeyboardFocus();
        else
            grabKeyboardFocus();
    }
    updateFocusRing();
}

// A key that reaches a knob while the value field is owed the keys (the window handed them back
// to the knob late, after a menu) is the field's: it takes the keys and this one.
bool ZuvokAudioProcessorEditor::keyForField (const juce::KeyPress& key)
{
    if (! valueField.isOwedFocus())
        return false;
    valueField.grabKeyboardFocus();
    valueField.keyPressed (key);
    return true;
}

// A key acted on a control the pointer gave the focus: the keys are in use again.
void ZuvokAudioProcessorEditor::keysUsed()
{
    keyboardInUse = true;
    if (auto* focused = getCurrentlyFocusedComponent(); std::find (focusOrder.begin(), focusOrder.end(), focused) != focusOrder.end())
        lastKeyControl = focused;
    updateFocusRing();
}

juce::Component* ZuvokAudioProcessorEditor::focusRingTarget() const
{
    // A window control draws its own ring: it lies outside the panel.
    auto* focused = getCurrentlyFocusedComponent();
    if (! keyboardInUse || ! isParentOf (focused) || std::find (focusOrder.begin(), focusOrder.end(), focused) == focusOrder.end())
        return nullptr;
    return focused;
}

// Round about a knob, inside its bounds; a rounded square about anything else.
juce::Rectangle<float> ZuvokAudioProcessorEditor::focusRingArea (juce::Component& c) const
{
    const auto area = getLocalArea (&c, c.getLocalBounds()).toFloat();
    if (dynamic_cast<ZuvokKnob*> (&c) != nullptr)
        return area.reduced (1.5f * uiScale);
    return area.expanded (2.0f * uiScale);
}

void ZuvokAudioProcessorEditor::updateFocusRing()
{
    auto* target = focusRingTarget();
    if (target == ringShownOn.getComponent())
        return;
    for (auto* c : { ringShownOn.getComponent(), target })
        if (c != nullptr)
            repaint (focusRingArea (*c).expanded (3.0f * uiScale + 2.0f).getSmallestIntegerContainer());
    ringShownOn = target;
}

void ZuvokAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    auto* target = focusRingTarget();
    if (target == nullptr)
        return;

    const auto area = focusRingArea (*target);
    juce::Path ring;
    if (dynamic_cast<ZuvokKnob*> (target) != nullptr)
        ring.addEllipse (area);
    else
        ring.addRoundedRectangle (area, 4.0f * uiScale);

    g.setColour (plimo::colors::backlitGlow.withAlpha (0.3f));
    g.strokePath (ring, juce::PathStrokeType (4.5f * uiScale));
    g.setColour (plimo::colors::backlitGlow);
    g.strokePath (ring, juce::PathStrokeType (1.5f * uiScale));
}
