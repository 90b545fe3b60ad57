// The plug-in's editor: creates the panel's controls, wires them to the parameters, lays them out.
#pragma once

#include "editor/PanelControls.h"
#include "editor/PanelKnob.h"
#include "editor/PanelPainting.h"
#include "plugin/PluginProcessor.h"
#include "editor/PresetBar.h"
#include "plugin/RestingDelay.h"
#include "platform/WindowGuard.h"
#include "editor/ZuvokLookAndFeel.h"

#include <array>
#include <memory>
#include <vector>

// The plug-in's window: creates the panel's controls, wires them to the parameters, lays them out
// on the 1280 x 228 panel scaled to the window, and drives the lamps and the delay pointer. Tab and
// Shift-Tab take the keyboard focus through the controls in panel order, and a ring shows it
// while the panel is worked from the keyboard.
class ZuvokAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer, private juce::FocusChangeListener
{
public:
    explicit ZuvokAudioProcessorEditor (ZuvokAudioProcessor&);
    ~ZuvokAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    // Controls of the window around the panel (the standalone app's Options and Settings...) that
    // the Tab round visits after the panel's own; Tab and Shift-Tab on them go on round it.
    void addWindowControls (const std::vector<juce::Component*>&);

private:
    void timerCallback() override;
    void globalFocusChanged (juce::Component*) override;

    static ZuvokPresetBar::Presets presetsOf (ZuvokAudioProcessor&);
    void setupKnob (ZuvokKnob& s, int accent, bool bipolar, int wear);
    void rangeButtonClicked (int index, juce::ModifierKeys);
    void updateRangeButtonStates();
    int nearestValueOf (const char* parameterId) const;
    void repaintPanelArea (juce::Rectangle<float> panelArea);

    std::vector<juce::Component*> panelFocusOrder();
    void moveFocus (bool forward);
    void pointerUsed (const juce::MouseEvent&);
    void keysUsed();
    bool keyForField (const juce::KeyPress&);
    juce::Component* focusRingTarget() const;
    juce::Rectangle<float> focusRingArea (juce::Component&) const;
    void updateFocusRing();

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    zuvok::platform::WindowGuard windowErrors; // first in, last out: it outlives every window of the panel
    ZuvokAudioProcessor& processorRef;
    ZuvokLookAndFeel panelLookAndFeel;

    ZuvokKnob inputKnob, feedbackKnob, factorKnob, widthKnob, speedKnob, mixKnob;
    std::array<std::unique_ptr<ZuvokPushButton>, 6> rangeButtons;
    ZuvokPushButton infiniteButton { "INFINITE REPEAT", 3 };
    ZuvokOutputSwitch outputSwitch { "SIM STEREO", "SIM", "MONO" };
    ZuvokPresetBar presetBar;
    ZuvokValueField valueField;

    std::unique_ptr<SliderAttachment> inputAttachment, feedbackAttachment, factorAttachment,
        widthAttachment, speedAttachment, mixAttachment;
    std::unique_ptr<ButtonAttachment> infiniteAttachment, simStereoAttachment;
    std::unique_ptr<juce::ParameterAttachment> rangeAttachment, jamAttachment;

    float uiScale = 1.0f;
    ZuvokPanelPainting panelPainting;
    float activeLampLevel = 0.0f;
    float limitLampLevel = 0.0f;
    float delayPointerMs = 64.0f;
    zuvok::RestingDelay restingDelay;
    ZuvokPanelPainting::Live shown; // the live values as last asked to be painted
    float infiniteBlink = 0.0f;
    bool wasInfiniteActive = false;

    std::vector<juce::Component*> focusOrder; // the controls as Tab visits them
    bool keyboardInUse = false;               // set by Tab or a knob's key, cleared by any press of the pointer
    juce::Component::SafePointer<juce::Component> ringShownOn;
    juce::Component::SafePointer<juce::Component> lastKeyControl; // the control the keys last reached

    struct PointerWatch : juce::MouseListener
    {
        explicit PointerWatch (ZuvokAudioProcessorEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent& e) override { editor.pointerUsed (e); }
        ZuvokAudioProcessorEditor& editor;
    };
    PointerWatch pointerWatch { *this };

    struct WindowControlKeys : juce::KeyListener
    {
        explicit WindowControlKeys (ZuvokAudioProcessorEditor& e) : editor (e) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;
        ZuvokAudioProcessorEditor& editor;
    };
    WindowControlKeys windowControlKeys { *this };
    std::vector<juce::Component::SafePointer<juce::Component>> windowControls;

    struct Knob;
    static const std::array<Knob, 6> knobs;

    friend struct ZuvokEditorTestAccess;
    friend struct ZuvokPresetTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuvokAudioProcessorEditor)
};
