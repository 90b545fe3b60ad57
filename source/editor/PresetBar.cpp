// The preset box and its SAVE dialog.
#include "editor/PresetBar.h"
#include "editor/PanelControls.h"
#include "platform/Files.h"
#include "state/FactoryPresets.h"
#include "state/ZuvokXml.h"

// The factory preset names are reserved.
#include "plugin/PluginProcessor.h"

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

    for (const auto& preset : zuvok::factory::presets)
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

    // Windows keeps device names (CON, NUL, COM1, ...) whatever the folder and extension.
    if (zuvok::platform::files::isReservedName (name))
        return "\"" + name + "\" is a name the system keeps for a device.\nPlease choose another.";

    return {};
}
} // namespace zuvok::presets

//==============================================================================
ZuvokPresetBar::ZuvokPresetBar (Presets connection) : presets (std::move (connection))
{
    addAndMakeVisible (presetBox);
    presetBox.setTextWhenNothingSelected ("DEFAULT");
    presetBox.onChange = [this] { loadSelectedPreset(); };
    refreshPresets();

    addAndMakeVisible (saveButton);
    saveButton.onClick = [this] { openSaveDialog(); };
}

ZuvokPresetBar::~ZuvokPresetBar() = default;

bool ZuvokPresetBar::SaveButton::keyPressed (const juce::KeyPress& key)
{
    if (! isPressKey (key) || ! isEnabled())
        return juce::TextButton::keyPressed (key);
    triggerClick();
    return true;
}

void ZuvokPresetBar::resized()
{
    presetBox.setBounds (0, 0, 180, getHeight());
    saveButton.setBounds (getWidth() - 52, 0, 52, getHeight());
}

void ZuvokPresetBar::refreshPresets()
{
    presetBox.clear (juce::dontSendNotification);

    const auto names = zuvok::presets::listNames (presets.folder);
    for (int i = 0; i < names.size(); ++i)
        presetBox.addItem (names[i], i + 1);

    for (int i = 0; i < presetBox.getNumItems(); ++i)
    {
        if (presetBox.getItemText (i) == presets.currentName)
        {
            presetBox.setSelectedId (presetBox.getItemId (i), juce::dontSendNotification);
            break;
        }
    }
}

void ZuvokPresetBar::loadSelectedPreset()
{
    const auto name = presetBox.getText();
    if (name.isEmpty())
        return;

    const auto file = presets.folder.getChildFile (name + ".zuvok");
    if (! file.existsAsFile())
        return;

    if (auto xml = zuvok::xml::parseFile (file))
        if (presets.restore (*xml))
            presets.currentName = name;
}

void ZuvokPresetBar::openSaveDialog()
{
    if (saveDialog == nullptr)
    {
        saveDialog = std::make_unique<juce::AlertWindow> ("SAVE PRESET", "Preset name:", juce::MessageBoxIconType::NoIcon);
        saveDialog->setLookAndFeel (&getLookAndFeel());
        saveDialog->addTextEditor ("name", presets.currentName, {}, false);
        saveDialog->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
        saveDialog->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        saveDialogSettling.place (*saveDialog, *getTopLevelComponent());

        juce::Component::SafePointer<ZuvokPresetBar> bar (this);
        saveDialog->enterModalState (true, juce::ModalCallbackFunction::create ([bar] (int result)
                                                                                {
                                                                                    if (bar != nullptr)
                                                                                        bar->finishSaveDialog (result);
                                                                                }),
                                     false);
    }

    // The field takes the keys at once; it selects its text when focused, so typing replaces it.
    saveDialog->toFront (true);
    if (auto* field = saveDialog->getTextEditor ("name"))
        saveDialogSettling.focus (*field);
}

void ZuvokPresetBar::finishSaveDialog (int result)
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

    const auto file = presets.folder.getChildFile (name + ".zuvok");
    const auto xml = presets.capture();

    // A failed write is reported, not passed off as a save.
    if (xml == nullptr || ! zuvok::xml::writeFile (*xml, file))
    {
        showPresetNotSaved ("The preset file could not be written:\n" + file.getFullPathName());
        return;
    }

    presets.currentName = name;
    refreshPresets();
}

void ZuvokPresetBar::showPresetNotSaved (const juce::String& message)
{
    const auto& anchor = *getTopLevelComponent();

    // JUCE keeps an alert window within 70 % of the display's width and its parts within 80 % of that.
    const auto maxTextWidth = 0.56f * (float) zuvok::dialogs::usableAreaFor (anchor).getWidth();
    messageBox = std::make_unique<ZuvokMessageBox> ("PRESET NOT SAVED", message, getLookAndFeel(), maxTextWidth);
    messageBoxSettling.place (*messageBox, anchor);

    // A box replaced by a newer one still reports its end; it must not close the newer one.
    juce::Component::SafePointer<ZuvokPresetBar> bar (this);
    juce::Component::SafePointer<juce::Component> box (messageBox.get());
    messageBox->enterModalState (true, juce::ModalCallbackFunction::create ([bar, box] (int)
                                                                            {
                                                                                if (bar != nullptr && box != nullptr)
                                                                                    bar->messageBox.reset();
                                                                            }),
                                 false);
}
