#pragma once

#include "PluginProcessor.h"
#include "ZuvokLookAndFeel.h"

#include <array>
#include <memory>

// Square latching key cap in a dark well, with a lit strip along its lower edge while on.
class ZuvokPushButton : public juce::Button
{
public:
    ZuvokPushButton (const juce::String& name, int style);

    int capStyle;
    const float* glowSource = nullptr; // brightness of the lit strip; the owner keeps it alive

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// The tall output push switch between its two backlit legends.
class ZuvokOutputSwitch : public juce::Button
{
public:
    ZuvokOutputSwitch (const juce::String& name, const juce::String& onLegendText, const juce::String& offLegendText);

    juce::String onLegend;
    juce::String offLegend;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    static void legend (juce::Graphics&, juce::Rectangle<float> r, const juce::String& text, bool lit);
};

namespace zuvok::presets
{
// Names of the ".zuvok" files in a directory, naturally sorted, "DEFAULT" first.
juce::StringArray listNames (const juce::File& directory);

// The message that refuses a (trimmed) preset name, or an empty string when it may be saved.
juce::String refusalFor (const juce::String& name);
} // namespace zuvok::presets

class ZuvokAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit ZuvokAudioProcessorEditor (ZuvokAudioProcessor&);
    ~ZuvokAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    void setupKnob (juce::Slider& s, int accent, bool bipolar, int wear);
    void rangeButtonClicked (int index);
    void updateRangeButtonStates();
    int nearestValueOf (const char* parameterId) const;
    void repaintPanelArea (juce::Rectangle<float> panelArea);

    // Panel painting: a cached static layer, with lamps and delay scale painted live over it.
    void paintPlate (juce::Graphics&);
    void paintLettering (juce::Graphics&);
    void paintLamps (juce::Graphics&);
    void paintDelayScale (juce::Graphics&);
    static juce::Image makeGrainTile();
    static float delayScaleX (float ms);
    static float delayPointerX (float ms);
    static float screwSlotAngle (float cx, float cy);

    // Preset box and save dialog.
    void refreshPresets();
    void loadSelectedPreset();
    void openSaveDialog();
    void finishSaveDialog (int result);
    void showPresetNotSaved (const juce::String& message);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    ZuvokAudioProcessor& processorRef;
    ZuvokLookAndFeel panelLookAndFeel;

    juce::Slider inputKnob, feedbackKnob, factorKnob, widthKnob, speedKnob, mixKnob;
    std::array<std::unique_ptr<ZuvokPushButton>, 6> rangeButtons;
    ZuvokPushButton infiniteButton { "INFINITE REPEAT", 3 };
    ZuvokOutputSwitch outputSwitch { "SIM STEREO", "SIM", "MONO" };
    juce::ComboBox presetBox;
    juce::TextButton saveButton { "SAVE" };
    std::unique_ptr<juce::AlertWindow> saveDialog;

    std::unique_ptr<SliderAttachment> inputAttachment, feedbackAttachment, factorAttachment,
        widthAttachment, speedAttachment, mixAttachment;
    std::unique_ptr<ButtonAttachment> infiniteAttachment, simStereoAttachment;
    std::unique_ptr<juce::ParameterAttachment> rangeAttachment, jamAttachment;

    float uiScale = 1.0f;
    juce::Image grainTile, backgroundCache;
    float cachedScale = 0.0f;
    float activeLampLevel = 0.0f;
    float limitLampLevel = 0.0f;
    float delayPointerMs = 64.0f;
    float infiniteBlink = 0.0f;
    bool wasInfiniteActive = false;

    struct Knob;
    static const std::array<Knob, 6> knobs;

    friend struct ZuvokEditorTestAccess;
    friend struct ZuvokPresetTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuvokAudioProcessorEditor)
};
