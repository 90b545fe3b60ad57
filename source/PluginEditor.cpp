#include "PluginEditor.h"
#include "PlimoArtwork.h"
#include "ZuvokXml.h"

#include <cmath>

namespace colors = plimo::colors;

namespace
{
constexpr float panelWidth = 1280.0f;
constexpr float panelHeight = 228.0f;

// A key cap standing in its well; the push-buttons and the output switch differ only in
// proportions and colours.
struct CapLook
{
    juce::Colour faceTop, faceBottom, sideTop, sideBottom, edge;
    float upDepthFactor, upDepthMin; // side depth of a cap that is up: max (factor * height, min)
    float hoverAlpha;
    bool rightEdgeShade;
};

void drawCapInWell (juce::Graphics& g, juce::Rectangle<float> well, bool pressed, bool highlighted,
                    const CapLook& look)
{
    const float capX = well.getX() + 1.5f;
    const float capW = juce::jmax (0.0f, well.getWidth() - 3.0f);
    const float fullH = juce::jmax (0.0f, well.getHeight() - 3.0f);
    const float top = well.getY() + (pressed ? 3.5f : 1.5f);
    const float capH = pressed ? fullH : juce::jmax (0.0f, fullH - 2.5f);
    const float midX = capX + 0.5f * capW;

    g.setColour (colors::buttonWell);
    g.fillRoundedRectangle (well, 3.0f);

    float depth = 1.6f;
    if (pressed)
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (well.withHeight (2.4f), 3.0f);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRoundedRectangle (capX + 1.4f, top + 2.0f, capW, capH, 2.5f);
        depth = juce::jmax (look.upDepthFactor * capH, look.upDepthMin);
    }

    const float faceH = juce::jmax (0.0f, capH - depth);
    g.setGradientFill ({ look.faceTop, midX, top, look.faceBottom, midX, top + faceH, false });
    g.fillRoundedRectangle (capX, top, capW, faceH, 2.5f);

    const float sideTop = top + faceH - 0.6f;
    const float sideH = juce::jmax (0.0f, top + capH - sideTop);
    g.setGradientFill ({ look.sideTop, midX, sideTop, look.sideBottom, midX, sideTop + sideH, false });
    g.fillRoundedRectangle (capX, sideTop, capW, sideH, 2.0f);

    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.1f : 0.3f));
    g.fillRoundedRectangle (capX + 1.2f, top + 0.8f, capW - 2.4f, 1.1f, 0.6f);

    if (look.rightEdgeShade)
    {
        g.setColour (juce::Colours::black.withAlpha (0.14f));
        g.fillRect (juce::Rectangle<float> (capX + capW - 1.2f, top + 1.0f, 1.2f, capH - 2.0f));
    }

    g.setColour (look.edge);
    g.drawRoundedRectangle (capX, top, capW, capH, 2.5f, 1.0f);

    if (highlighted && ! pressed)
    {
        g.setColour (juce::Colours::white.withAlpha (look.hoverAlpha));
        g.fillRoundedRectangle (capX, top, capW, capH, 2.5f);
    }
}

// Base, light, dark, edge and lamp colours of a push-button's cap style.
struct CapColours
{
    juce::Colour base, light, dark, edge, lamp;
};

CapColours capColours (int style)
{
    using colors::buttonCream, colors::buttonSilver, colors::buttonDark, colors::buttonRed;
    switch (style)
    {
        case 0: return { buttonCream, buttonCream.brighter (0.1f), buttonCream.darker (0.25f), buttonCream.darker (0.55f), colors::gold };
        case 1: return { buttonSilver, buttonSilver.brighter (0.15f), buttonSilver.darker (0.28f), buttonSilver.darker (0.6f), colors::white_ };
        case 2: return { buttonDark, buttonDark.brighter (0.55f), buttonDark.darker (0.1f), juce::Colour (0xFF04090B), colors::accentTeal };
        case 3: return { buttonRed, buttonRed.brighter (0.08f), buttonRed.darker (0.3f), buttonRed.darker (0.65f), buttonRed };
        default: return {};
    }
}

juce::Colour withClampedAlpha (juce::Colour c, float alpha) { return c.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)); }

const juce::Rectangle<float> lampArea { 164.0f, 116.0f, 92.0f, 54.0f };
const juce::Rectangle<float> delayScaleArea { 425.0f, 100.0f, 260.0f, 26.0f };

juce::Rectangle<int> rangeButtonBounds (int index) { return { 456 + 38 * index, 131, 34, 30 }; }
const juce::Rectangle<int> infiniteButtonBounds { 692, 131, 34, 30 };
const juce::Rectangle<int> presetBoxBounds { 940, 16, 180, 22 };
const juce::Rectangle<int> saveButtonBounds { 1128, 16, 52, 22 };

constexpr const char* rangeButtonNames[6] = { "HI", "MID", "LO", "DOUBLE", "SHORT", "LONG" };
constexpr int rangeButtonStyles[6] = { 0, 0, 0, 1, 2, 2 };

// Shift, Alt/Option and the Mac's Command bit; Ctrl alone keeps a click plain.
constexpr int jamModifierFlags = 0x0D;
} // namespace

//==============================================================================
ZuvokPushButton::ZuvokPushButton (const juce::String& name, int style) : juce::Button (name), capStyle (style) {}

void ZuvokPushButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    const bool pressed = down || on;
    const float wellW = juce::jmax (0.0f, (float) getWidth() - 2.0f);
    const float wellH = juce::jmax (0.0f, (float) getHeight() - 2.0f);
    const auto c = capColours (capStyle);

    const float t = pressed ? 1.18f : 1.0f;
    const float u = pressed ? 1.3f : 1.16f;
    drawCapInWell (g, { 1.0f, 1.0f, wellW, wellH }, pressed, highlighted,
                   { c.light.darker (t - 1.0f), c.light.darker (u - 1.0f), c.dark.darker (0.2f), c.dark.darker (0.5f),
                     c.edge, 0.3f, 4.0f, 0.06f, true });

    if (on)
    {
        const float glow = glowSource == nullptr ? 0.85f : 0.55f + 0.4f * *glowSource;
        g.setColour (withClampedAlpha (c.lamp, 0.35f * glow));
        g.fillRoundedRectangle (1.5f, wellH - 2.4f, juce::jmax (0.0f, wellW - 1.0f), 4.0f, 2.0f);
        g.setColour (withClampedAlpha (c.lamp, glow));
        g.fillRoundedRectangle (3.0f, wellH - 1.2f, wellW - 4.0f, 1.6f, 1.0f);
    }
}

//==============================================================================
ZuvokOutputSwitch::ZuvokOutputSwitch (const juce::String& name, const juce::String& onLegendText,
                                      const juce::String& offLegendText)
    : juce::Button (name), onLegend (onLegendText), offLegend (offLegendText)
{
    setClickingTogglesState (true);
}

void ZuvokOutputSwitch::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const bool on = getToggleState();
    const bool pressed = on || down;

    legend (g, { 2.0f, 0.0f, w - 4.0f, 13.0f }, onLegend, on);
    legend (g, { 2.0f, h - 13.0f, w - 4.0f, 13.0f }, offLegend, ! on);

    const auto face = colors::buttonSilver.brighter (pressed ? 0.02f : 0.15f);
    const auto side = colors::buttonSilver.darker (pressed ? 0.34f : 0.28f);
    drawCapInWell (g, { 5.0f, 25.0f, w - 10.0f, h - 50.0f }, pressed, highlighted,
                   { face, face.darker (0.16f), side.darker (0.1f), side.darker (0.4f),
                     colors::buttonSilver.darker (0.6f), 0.28f, 3.5f, 0.07f, false });
}

void ZuvokOutputSwitch::legend (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool lit)
{
    const auto grown = [r] (float by) { return r.expanded (by); };
    float outlineAlpha = 0.55f;

    if (lit)
    {
        g.setColour (colors::backlitGlow.withAlpha (0.07f));
        g.fillRoundedRectangle (grown (5.0f), 5.0f);
        g.setColour (colors::backlitGlow.withAlpha ((juce::uint8) 47));
        g.fillRoundedRectangle (grown (3.0f), 4.2f);
        g.setColour (colors::backlitGlow.withAlpha (0.3f));
        g.fillRoundedRectangle (grown (1.0f), 3.4f);
        g.setGradientFill ({ colors::backlitLit.brighter (0.25f), r.getCentreX(), r.getY(),
                             colors::backlitLit.darker (0.18f), r.getCentreX(), r.getBottom(), false });
        g.fillRoundedRectangle (r, 2.5f);
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.fillRoundedRectangle (r.getX() + 1.5f, r.getY() + 1.0f, r.getWidth() - 3.0f, 1.0f, 0.5f);
        outlineAlpha = 0.3f;
    }
    else
    {
        g.setColour (colors::backlitOff);
        g.fillRoundedRectangle (r, 2.5f);
    }

    g.setColour (juce::Colours::black.withAlpha (outlineAlpha));
    g.drawRoundedRectangle (r, 2.5f, 0.8f);

    PlimoFonts::drawTrackedCentred (g, text, PlimoFonts::displayBold (7.0f), r.getCentreX(), r.getBottom() - 4.0f, 1.1f,
                                    lit ? juce::Colour (0xFF2A1C06) : colors::plateInkDim.withAlpha (0.4f));
}

//==============================================================================
struct ZuvokAudioProcessorEditor::Knob
{
    juce::Slider ZuvokAudioProcessorEditor::*slider;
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
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setLookAndFeel (&panelLookAndFeel);

    auto& tree = processorRef.apvts;
    for (const auto& k : knobs)
        setupKnob (this->*k.slider, k.accent, k.bipolar, k.wear);
    for (const auto& k : knobs)
        this->*k.attachment = std::make_unique<SliderAttachment> (tree, k.parameterId, this->*k.slider);

    for (int i = 0; i < 6; ++i)
    {
        rangeButtons[(size_t) i] = std::make_unique<ZuvokPushButton> (rangeButtonNames[i], rangeButtonStyles[i]);
        addAndMakeVisible (*rangeButtons[(size_t) i]);
        rangeButtons[(size_t) i]->onClick = [this, i] { rangeButtonClicked (i); };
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

    addAndMakeVisible (presetBox);
    presetBox.setTextWhenNothingSelected ("DEFAULT");
    presetBox.onChange = [this] { loadSelectedPreset(); };
    refreshPresets();

    addAndMakeVisible (saveButton);
    saveButton.onClick = [this] { openSaveDialog(); };

    startTimer (33);

    setResizable (true, true);
    setResizeLimits (960, 171, 2560, 456);
    getConstrainer()->setFixedAspectRatio (1280.0 / 228.0);
    setSize ((int) panelWidth, (int) panelHeight);
}

ZuvokAudioProcessorEditor::~ZuvokAudioProcessorEditor()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void ZuvokAudioProcessorEditor::setupKnob (juce::Slider& s, int accent, bool bipolar, int wear)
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
    place (presetBox, presetBoxBounds);
    place (saveButton, saveButtonBounds);
}

int ZuvokAudioProcessorEditor::nearestValueOf (const char* parameterId) const
{
    // Asked of the parameter itself: the tree's raw value is updated by a listener that may run
    // after the attachment callback which asks.
    const auto* param = processorRef.apvts.getParameter (parameterId);
    return (int) std::lround (param->convertFrom0to1 (param->getValue()));
}

void ZuvokAudioProcessorEditor::rangeButtonClicked (int index)
{
    const bool jam = (juce::ModifierKeys::currentModifiers.getRawFlags() & jamModifierFlags) != 0;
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
    delayPointerMs += (e.delayMsDisplay.load() - delayPointerMs) * 0.5f;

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

    repaintPanelArea (lampArea);
    repaintPanelArea (delayScaleArea);
}

void ZuvokAudioProcessorEditor::repaintPanelArea (juce::Rectangle<float> panelArea)
{
    const auto area = (panelArea * uiScale).getSmallestIntegerContainer().expanded (2).getIntersection (getLocalBounds());
    if (! area.isEmpty())
        repaint (area);
}

//==============================================================================
// Preset box and save dialog

namespace zuvok::presets
{
juce::StringArray listNames (const juce::File& directory)
{
    juce::StringArray names;
    for (const auto& file : directory.findChildFiles (juce::File::findFiles, false, "*.zuvok",
                                                      juce::File::FollowSymlinks::yes))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    names.removeString ("DEFAULT");
    names.insert (0, "DEFAULT");
    return names;
}

juce::String refusalFor (const juce::String& name)
{
    if (name.isEmpty())
        return "Please enter a name.";

    for (const auto& preset : ZuvokAudioProcessor::factoryPresets)
        if (name.equalsIgnoreCase (preset.name))
            return "\"" + name
                   + juce::String::fromUTF8 ("\" is a factory preset name \xe2\x80\x94 factory presets are\n"
                                             "rewritten on every launch, so your version would be lost.\n"
                                             "Please choose another name.");

    // The legal form drops path separators and other unsafe characters and caps the length; with
    // the leading-dot rule this keeps every name a plain file inside the preset directory.
    if (juce::File::createLegalFileName (name) != name || name.startsWithChar ('.'))
        return "That name contains characters that can't be used in a\n"
               "filename (for example / or a leading dot). Please choose another.";

    return {};
}
} // namespace zuvok::presets

void ZuvokAudioProcessorEditor::refreshPresets()
{
    presetBox.clear (juce::dontSendNotification);

    const auto names = zuvok::presets::listNames (processorRef.presetDir);
    for (int i = 0; i < names.size(); ++i)
        presetBox.addItem (names[i], i + 1);

    for (int i = 0; i < presetBox.getNumItems(); ++i)
    {
        if (presetBox.getItemText (i) == processorRef.currentPresetName)
        {
            presetBox.setSelectedId (presetBox.getItemId (i), juce::dontSendNotification);
            break;
        }
    }
}

void ZuvokAudioProcessorEditor::loadSelectedPreset()
{
    const auto name = presetBox.getText();
    if (name.isEmpty())
        return;

    const auto file = processorRef.presetDir.getChildFile (name + ".zuvok");
    if (! file.existsAsFile())
        return;

    if (auto xml = zuvok::xml::parseFile (file))
        if (processorRef.restoreParameters (*xml))
            processorRef.currentPresetName = name;
}

void ZuvokAudioProcessorEditor::openSaveDialog()
{
    if (saveDialog != nullptr)
    {
        saveDialog->toFront (true);
        return;
    }

    saveDialog = std::make_unique<juce::AlertWindow> ("SAVE PRESET", "Preset name:", juce::MessageBoxIconType::NoIcon);
    saveDialog->setLookAndFeel (&panelLookAndFeel);
    saveDialog->addTextEditor ("name", processorRef.currentPresetName, {}, false);
    saveDialog->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<ZuvokAudioProcessorEditor> editor (this);
    saveDialog->enterModalState (true, juce::ModalCallbackFunction::create ([editor] (int result)
                                                                            {
                                                                                if (editor != nullptr)
                                                                                    editor->finishSaveDialog (result);
                                                                            }),
                                 false);
}

void ZuvokAudioProcessorEditor::finishSaveDialog (int result)
{
    const auto name = saveDialog != nullptr ? saveDialog->getTextEditorContents ("name").trim() : juce::String();
    saveDialog.reset();

    if (result != 1)
        return;

    if (const auto refusal = zuvok::presets::refusalFor (name); refusal.isNotEmpty())
    {
        showPresetNotSaved (refusal);
        return;
    }

    const auto file = processorRef.presetDir.getChildFile (name + ".zuvok");
    const auto xml = processorRef.presetTree.copyState().createXml();

    // A failed write is reported, not passed off as a save.
    if (xml == nullptr || ! xml->writeTo (file))
    {
        showPresetNotSaved ("The preset file could not be written:\n" + file.getFullPathName());
        return;
    }

    processorRef.currentPresetName = name;
    refreshPresets();
}

void ZuvokAudioProcessorEditor::showPresetNotSaved (const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "PRESET NOT SAVED", message, "OK", this);
}

//==============================================================================
// The painted front plate: header, plate, lettering, lamps and delay scale.

namespace
{
juce::Colour alphaByte (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

void paintHeader (juce::Graphics& g)
{
    g.setColour (colors::headerInk);
    g.fillRect (0.0f, 0.0f, 1280.0f, 54.0f);
    g.setColour (alphaByte (colors::gold, 0x47));
    g.fillRect (0.0f, 52.6f, 1280.0f, 1.4f);

    plimo::Logo::drawEchoDelta (g, { 20.0f, 10.0f, 34.0f, 34.0f }, colors::gold, colors::silver, colors::headerInk);

    g.setColour (colors::brandCream);
    PlimoFonts::drawTracked (g, "PLIMO", PlimoFonts::displayBold (12.0f), 66.0f, 26.0f, 2.6f);
    g.setColour (colors::brandSubGold);
    PlimoFonts::drawTracked (g, "AUDIO RESEARCH", PlimoFonts::display (7.5f), 66.0f, 40.0f, 2.2f);

    // Speed bars trailing the slanted product word.
    g.setColour (colors::white_);
    g.fillRect (557.5f, 17.4f, 40.920002f, 1.488f);
    g.fillRect (557.5f, 22.36f, 35.34f, 1.488f);
    g.fillRect (557.5f, 27.32f, 29.76f, 1.488f);
    g.fillRect (557.5f, 32.28f, 24.18f, 1.488f);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::shear (-0.18f, 0.0f));
        PlimoFonts::drawTracked (g, "ZUVOK", PlimoFonts::displayBold (18.6f), 608.43396f, 36.0f, 2.48f);
    }

    PlimoFonts::drawTrackedCentred (g, "DIGITAL DELAY (ms)", PlimoFonts::display (6.5f), 639.96f, 47.16f,
                                    1.1159999f, colors::muted);

    g.setColour (colors::brandVerGold);
    g.setFont (PlimoFonts::mono (8.0f));
    g.drawText ("v" ZUVOK_VERSION_STRING, juce::Rectangle<float> (1188.0f, 16.0f, 76.0f, 22.0f),
                juce::Justification::centredRight, false);
}

void drawScrew (juce::Graphics& g, float cx, float cy, float slotAngle)
{
    g.setColour (alphaByte (juce::Colours::black, 0x66));
    g.fillEllipse (cx - 6.5f - 1.2f, cy - 6.5f - 0.4f, 15.4f, 15.8f);

    g.setGradientFill ({ colors::screwFill.brighter (0.9f), cx - 3.9f, cy - 3.9f,
                         colors::screwFill.darker (0.2f), cx + 4.55f, cy + 5.2f, false });
    g.fillEllipse (cx - 6.5f, cy - 6.5f, 13.0f, 13.0f);

    g.setColour (alphaByte (juce::Colours::white, 0x40));
    g.drawEllipse (cx - 5.8f, cy - 5.8f, 7.15f, 7.15f, 0.7f);

    for (const float theta : { slotAngle, slotAngle + juce::MathConstants<float>::halfPi })
    {
        const juce::Point<float> e1 (cx + 5.07f * std::sin (theta), cy - 5.07f * std::cos (theta));
        const juce::Point<float> e2 (cx + 5.07f * std::sin (theta + juce::MathConstants<float>::pi),
                                     cy - 5.07f * std::cos (theta + juce::MathConstants<float>::pi));
        g.setColour (alphaByte (juce::Colours::black, 0x9E));
        g.drawLine ({ e1, e2 }, 1.5f);
        const juce::Point<float> glint (0.6f, 0.7f);
        g.setColour (alphaByte (juce::Colours::white, 0x29));
        g.drawLine ({ e1 + glint, e2 + glint }, 0.6f);
    }

    g.setColour (alphaByte (juce::Colours::black, 0x80));
    g.fillEllipse (cx - 1.1f, cy - 1.1f, 2.2f, 2.2f);
    g.drawEllipse (cx - 6.5f, cy - 6.5f, 13.0f, 13.0f, 0.8f);
}


void drawLamp (juce::Graphics& g, float cy, juce::Colour colour, float level)
{
    g.setColour (alphaByte (juce::Colours::black, 0x80));
    g.fillEllipse (171.2f, cy - 6.4f, 13.6f, 13.6f);

    g.setGradientFill ({ colors::screwFill.brighter (0.8f), 178.0f, cy - 6.5f,
                         colors::screwFill.darker (0.3f), 178.0f, cy + 6.5f, false });
    g.drawEllipse (172.1f, cy - 5.9f, 11.8f, 11.8f, 1.4f);

    const bool lit = level > 0.01f;
    g.setGradientFill ({ withClampedAlpha (colour.darker (lit ? 0.0f : 0.8f), 0.3f + 0.7f * juce::jmax (level, 0.12f)),
                         176.5f, cy - 2.0f, colour.darker (0.85f), 180.0f, cy + 3.0f, true });
    g.fillEllipse (173.0f, cy - 5.0f, 10.0f, 10.0f);

    if (lit)
    {
        g.setColour (withClampedAlpha (colour, 0.07f * level));
        g.fillEllipse (169.0f, cy - 9.0f, 18.0f, 18.0f);
        g.setColour (withClampedAlpha (colour, 0.185f * level));
        g.fillEllipse (171.5f, cy - 6.5f, 13.0f, 13.0f);
        g.setColour (withClampedAlpha (colour, 0.3f * level));
        g.fillEllipse (174.0f, cy - 4.0f, 8.0f, 8.0f);
        g.setColour (withClampedAlpha (colour, 0.3f + 0.7f * level));
        g.fillEllipse (174.0f, cy - 4.0f, 8.0f, 8.0f);
    }

    g.setColour (withClampedAlpha (juce::Colours::white, 0.3f + 0.35f * level));
    g.fillEllipse (176.1f, cy - 2.7f, 2.6f, 2.0f);
    g.setColour (alphaByte (juce::Colours::black, 0x66));
    g.drawEllipse (173.0f, cy - 5.0f, 10.0f, 10.0f, 0.8f);
}

// Text engraved into the plate: a shade-coloured copy 0.8 right and below, then the ink.
void drawEngraved (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification just)
{
    g.setColour (alphaByte (colors::plateShade, 0x99));
    g.drawText (text, box.translated (0.8f, 0.8f), just, false);
    g.setColour (colors::plateInk);
    g.drawText (text, box, just, false);
}

void drawBracketLegend (juce::Graphics& g, float x1, float x2, const juce::String& label)
{
    const auto font = PlimoFonts::displayBold (7.5f);
    const float tracking = 1.5f;

    float w = 0.0f;
    for (int i = 0; i < label.length(); ++i)
        w += PlimoFonts::trackedCharWidth (font, label.substring (i, i + 1)) + tracking;
    const float textW = w > 0.0f ? w - tracking : 0.0f;
    const float m = (x1 + x2) * 0.5f;
    const float start = m - textW * 0.5f;
    const float rightFrom = m + textW * 0.5f + 4.0f;

    g.setColour (colors::plateInkDim);
    g.fillRect (x1, 182.0f, (start - 4.0f) - x1, 1.0f);
    g.fillRect (rightFrom, 182.0f, x2 - rightFrom, 1.0f);
    g.fillRect (x1, 179.0f, 1.0f, 4.0f);
    g.fillRect (x2 - 1.0f, 179.0f, 1.0f, 4.0f);

    g.setColour (colors::plateInk);
    PlimoFonts::drawTracked (g, label, font, start, 184.5f, tracking);
}

float centreX (const juce::Rectangle<int>& knob) { return (float) (knob.getX() + knob.getWidth() / 2); }
} // namespace

//==============================================================================
void ZuvokAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int w = juce::jmax (1, getWidth());
    const int h = juce::jmax (1, getHeight());

    if (backgroundCache.isNull() || ! (cachedScale == uiScale)
        || backgroundCache.getWidth() != w || backgroundCache.getHeight() != h)
    {
        backgroundCache = juce::Image (juce::Image::ARGB, w, h, true);
        juce::Graphics cg (backgroundCache);
        cg.fillAll (colors::winBg);
        cg.addTransform (juce::AffineTransform::scale (uiScale));
        paintHeader (cg);
        paintPlate (cg);
        paintLettering (cg);
        cachedScale = uiScale;
    }

    if (backgroundCache.isValid())
        g.drawImageAt (backgroundCache, 0, 0);

    g.addTransform (juce::AffineTransform::scale (uiScale));
    paintLamps (g);
    paintDelayScale (g);
}

juce::Image ZuvokAudioProcessorEditor::makeGrainTile()
{
    juce::Image tile (juce::Image::ARGB, 96, 96, true);
    juce::Random random (1048257);
    for (int i = 0; i < 1500; ++i)
    {
        // One draw per statement: the order of the draws is the grain.
        const int x = random.nextInt (96);
        const int y = random.nextInt (96);
        const bool white = random.nextBool();
        const float f = random.nextFloat();
        tile.setPixelAt (x, y, (white ? juce::Colours::white : juce::Colours::black).withAlpha (0.03f + 0.09f * f));
    }
    return tile;
}

float ZuvokAudioProcessorEditor::screwSlotAngle (float cx, float cy) { return std::fmod (cx * 0.37f + cy * 0.61f, 1.2f); }

void ZuvokAudioProcessorEditor::paintPlate (juce::Graphics& g)
{
    const auto p = geo::plate;

    g.setColour (alphaByte (juce::Colours::black, 0x38));
    g.fillRoundedRectangle (p.getX() - 2.5f, p.getY(), p.getWidth() + 5.0f, p.getHeight() + 5.0f, 7.0f);
    g.setColour (alphaByte (juce::Colours::black, 0x4C));
    g.fillRoundedRectangle (p.getX() - 0.8f, p.getY() + 2.4f, p.getWidth() + 1.6f, p.getHeight() + 1.6f, 6.0f);

    g.setGradientFill ({ colors::plateBlueLit, p.getCentreX(), p.getY(), colors::plateBlueShd, p.getCentreX(), p.getBottom(), false });
    g.fillRoundedRectangle (p, 5.0f);

    if (grainTile.isNull())
        grainTile = makeGrainTile();
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (p.getSmallestIntegerContainer());
        g.setTiledImageFill (grainTile, 0, 0, 1.0f);
        g.fillRect (p);
        g.setGradientFill ({ juce::Colours::transparentBlack, p.getCentre(),
                             alphaByte (juce::Colours::black, 0x29), p.getTopLeft(), true });
        g.fillRoundedRectangle (p, 5.0f);
    }

    g.setColour (colors::plateEdge);
    g.fillRect (p.getX() + 4.0f, p.getY() + 0.9f, p.getWidth() - 8.0f, 1.4f);
    g.fillRect (p.getX() + 0.9f, p.getY() + 4.0f, 1.4f, p.getHeight() - 8.0f);
    g.setColour (alphaByte (colors::plateEdge, 0x73));
    g.fillRect (p.getRight() - 2.3f, p.getY() + 4.0f, 1.4f, p.getHeight() - 8.0f);
    g.setColour (alphaByte (juce::Colours::white, 0x24));
    g.fillRect (p.getX() + 4.0f, p.getY() + 2.3f, p.getWidth() - 8.0f, 1.0f);
    g.setColour (colors::plateShade);
    g.fillRect (p.getX() + 4.0f, p.getBottom() - 2.4f, p.getWidth() - 8.0f, 1.4f);
    g.setColour (colors::plateShade.darker (0.4f));
    g.fillRect (p.getX() + 4.0f, p.getBottom() - 1.1f, p.getWidth() - 8.0f, 1.1f);
    g.setColour (colors::plateShade.darker (0.3f));
    g.drawRoundedRectangle (p, 5.0f, 1.0f);

    for (const auto screw : { juce::Point<float> (30.0f, 86.0f), juce::Point<float> (30.0f, 196.0f),
                              juce::Point<float> (1250.0f, 86.0f), juce::Point<float> (1250.0f, 196.0f) })
        drawScrew (g, screw.x, screw.y, screwSlotAngle (screw.x, screw.y));
}

void ZuvokAudioProcessorEditor::paintLettering (juce::Graphics& g)
{
    using juce::Justification;
    const auto ink = colors::plateInk;

    const auto b = geo::badge;
    g.setColour (alphaByte (juce::Colours::black, 0x4C));
    g.fillRoundedRectangle (b.translated (0.0f, 1.2f), 3.0f);
    g.setColour (colors::badgeCream);
    g.fillRoundedRectangle (b, 3.0f);
    g.setColour (colors::badgeCream.darker (0.5f));
    g.drawRoundedRectangle (b, 3.0f, 1.0f);
    plimo::Logo::drawEchoDelta (g, { b.getX() + 5.0f, b.getY() + 5.0f, 20.0f, 20.0f },
                                colors::headerInk, colors::headerInk.brighter (0.4f), colors::badgeCream);
    g.setColour (colors::headerInk);
    PlimoFonts::drawTracked (g, "PLIMO", PlimoFonts::displayBold (11.5f), b.getX() + 30.0f,
                             b.getY() + b.getHeight() * 0.5f + 4.0f, 1.3f);

    const auto title = [&g] (const char* text, float size, juce::Colour colour, float cx, float baseline, float tracking)
    { PlimoFonts::drawTrackedCentred (g, text, PlimoFonts::displayBold (size), cx, baseline, tracking, colour); };
    const auto plain = [&g, ink] (const char* text, juce::Rectangle<float> box, Justification just)
    {
        g.setColour (ink);
        g.drawText (text, box, just, false);
    };
    const auto engraved = [&g] (const char* text, juce::Rectangle<float> box, Justification just)
    { drawEngraved (g, text, box, just); };
    const auto tracked = [&g, ink] (const char* text, float size, float x, float baseline, float tracking)
    {
        g.setColour (ink);
        PlimoFonts::drawTracked (g, text, PlimoFonts::displayBold (size), x, baseline, tracking);
    };
    const auto useFont = [&g] (float size) { g.setFont (PlimoFonts::displayBold (size)); };

    const float input = centreX (geo::inputK), feedback = centreX (geo::feedbackK), factor = centreX (geo::factorK);
    const float width = centreX (geo::widthK), speed = centreX (geo::speedK), mix = centreX (geo::mixK);

    title ("INPUT", 9.5f, ink, input, 96.0f, 1.8f);
    title ("LEVEL", 9.5f, ink, input, 208.0f, 1.8f);
    useFont (7.5f);
    plain ("MIN", { input - 56.0f, 186.0f, 36.0f, 10.0f }, Justification::centredRight);
    plain ("MAX", { input + 20.0f, 186.0f, 36.0f, 10.0f }, Justification::centredLeft);

    title ("FEEDBACK", 9.5f, ink, feedback, 208.0f, 1.5f);
    useFont (8.5f);
    engraved ("(-)", { feedback - 58.0f, 186.0f, 36.0f, 11.0f }, Justification::centredRight);
    engraved ("(+)", { feedback + 22.0f, 186.0f, 36.0f, 11.0f }, Justification::centredLeft);
    engraved ("0", { feedback - 18.0f, 88.0f, 36.0f, 11.0f }, Justification::centred);

    title ("DIGITAL DELAY (ms)", 8.5f, ink, 568.0f, 98.0f, 1.7f);
    useFont (7.5f);
    static constexpr const char* rangeLabels[6] = { "HI", "MID", "LO", "DOUBLE", "SHORT", "LONG" };
    for (int i = 0; i < 6; ++i)
        plain (rangeLabels[i], { 450.0f + 38.0f * (float) i, 164.0f, 46.0f, 9.0f }, Justification::centred);
    drawBracketLegend (g, 456.0f, 566.0f, "FLANGE");
    drawBracketLegend (g, 608.0f, 680.0f, "ECHO");
    title ("INFINITE", 7.5f, ink, 709.0f, 172.0f, 1.1f);
    title ("REPEAT", 7.5f, ink, 709.0f, 182.0f, 1.1f);

    title ("DELAY FACTOR", 9.5f, ink, factor, 208.0f, 0.9f);
    useFont (8.5f);
    engraved (".25", { factor - 62.0f, 186.0f, 40.0f, 11.0f }, Justification::centredRight);
    engraved ("1.0", { factor + 22.0f, 186.0f, 36.0f, 11.0f }, Justification::centredLeft);
    engraved (".5", { factor - 48.0f, 91.0f, 30.0f, 11.0f }, Justification::centredRight);
    engraved (".75", { factor + 20.0f, 91.0f, 30.0f, 11.0f }, Justification::centredLeft);

    g.setColour (alphaByte (ink, 0xE6));
    g.drawRoundedRectangle (geo::modBox, 4.0f, 1.2f);
    title ("MODULATOR", 8.5f, ink, geo::modBox.getX() + geo::modBox.getWidth() * 0.5f, 100.0f, 2.0f);
    title ("WIDTH", 8.5f, ink, width, 208.0f, 1.5f);
    title ("SPEED", 8.5f, ink, speed, 208.0f, 1.5f);
    useFont (8.5f);
    engraved ("0", { width - 44.0f, 186.0f, 26.0f, 11.0f }, Justification::centredRight);
    engraved ("100%", { width + 18.0f, 186.0f, 34.0f, 11.0f }, Justification::centredLeft);
    engraved (".1Hz", { speed - 50.0f, 186.0f, 34.0f, 11.0f }, Justification::centredRight);
    engraved ("10Hz", { speed + 16.0f, 186.0f, 30.0f, 11.0f }, Justification::centredLeft);

    title ("OUTPUT", 9.5f, ink, 1030.0f, 208.0f, 1.5f);
    title ("SOURCE", 7.5f, colors::plateInkDim, mix, 96.0f, 1.5f);
    title ("DELAY MIX", 9.5f, ink, mix, 208.0f, 1.5f);
    useFont (8.5f);
    engraved ("-50%", { mix - 76.0f, 110.0f, 38.0f, 11.0f }, Justification::centredRight);
    engraved ("+50%", { mix + 38.0f, 110.0f, 38.0f, 11.0f }, Justification::centredLeft);
    engraved ("-100%", { mix - 76.0f, 186.0f, 38.0f, 11.0f }, Justification::centredRight);
    engraved ("+100%", { mix + 38.0f, 186.0f, 42.0f, 11.0f }, Justification::centredLeft);

    {
        // Leans right about the line y = 150, which stays in place.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform (1.0f, -0.16f, 24.0f, 0.0f, 1.0f, 0.0f));
        tracked ("ADM", 15.0f, 1174.0f, 136.0f, 1.8f);
        tracked ("1024", 15.0f, 1174.0f, 154.0f, 1.8f);
    }

    tracked ("LIMIT", 7.5f, 190.0f, 133.0f, 1.3f);
    tracked ("ACTIVE", 7.5f, 190.0f, 157.0f, 1.3f);

    g.setColour (alphaByte (juce::Colours::black, 0x80));
    g.fillEllipse (1197.4f, 185.4f, 9.2f, 9.2f);
    g.setColour (alphaByte (colors::gold, 0x40));
    g.fillEllipse (1195.6f, 183.6f, 12.8f, 12.8f);
    g.setColour (colors::gold.brighter (0.35f));
    g.fillEllipse (1198.6f, 186.6f, 6.8f, 6.8f);
    g.setColour (alphaByte (juce::Colours::white, 0x73));
    g.fillEllipse (1200.8f, 188.2f, 2.2f, 2.2f);
    tracked ("PWR", 7.0f, 1210.0f, 193.0f, 1.2f);
}

void ZuvokAudioProcessorEditor::paintLamps (juce::Graphics& g)
{
    drawLamp (g, 130.0f, colors::ledRed, limitLampLevel);
    drawLamp (g, 154.0f, colors::ledGreen, activeLampLevel);
}

float ZuvokAudioProcessorEditor::delayScaleX (float ms)
{
    // 19 units per octave, 1 ms at 473.
    return 473.0f + std::log2 (juce::jmax (ms, 0.25f)) * 0.5f * 38.0f;
}

float ZuvokAudioProcessorEditor::delayPointerX (float ms)
{
    const float x = delayScaleX (ms);
    return x < 435.0f ? 435.0f : juce::jmin (x, 663.0f);
}

void ZuvokAudioProcessorEditor::paintDelayScale (juce::Graphics& g)
{
    struct Mark
    {
        const char* label;
        float ms;
    };
    static constexpr Mark marks[] = { { "1", 1.0f }, { "4", 4.0f }, { "16", 16.0f },
                                      { "64", 64.0f }, { "256", 256.0f }, { "1024", 1024.0f } };

    g.setColour (alphaByte (colors::plateInkDim, 0xCC));
    g.fillRect (435.0f, 118.0f, 228.0f, 1.1f);

    g.setFont (PlimoFonts::displayBold (8.0f));
    for (const auto& mark : marks)
    {
        const float x = delayScaleX (mark.ms);
        drawEngraved (g, mark.label, { x - 20.0f, 103.0f, 40.0f, 11.0f }, juce::Justification::centred);
        g.setColour (alphaByte (colors::plateInkDim, 0xF2));
        g.fillRect (x - 0.5f, 115.0f, 1.0f, 3.0f);
    }

    const float p = delayPointerX (delayPointerMs);
    g.setColour (alphaByte (colors::accentTeal, 0x59));
    g.fillEllipse (p - 4.6f, 114.0f, 9.2f, 9.2f);
    g.setColour (colors::white_);
    g.fillEllipse (p - 2.0f, 116.6f, 4.0f, 4.0f);
}
