// The standalone app: JUCE's standalone window around the plug-in. Its settings file is screened
// before JUCE reads it, and the user is told in plain words what went wrong at start (settings set
// aside or not kept, no audio device), so the panel never just sits there without a reason.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "StandaloneNotices.h"
#include "state/ZuvokSettingsFile.h"

#include <memory>

namespace
{
class ZuvokStandaloneApp : public juce::JUCEApplication
{
public:
    ZuvokStandaloneApp()
    {
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto file = options.getDefaultFile();
        const auto screening = zuvok::settings::screen (file);

        // Settings that cannot be kept where they belong live in a scratch file for this session.
        if (screening.outcome == zuvok::settings::Screening::Outcome::notMoved)
            scratch = std::make_unique<juce::TemporaryFile> (".settings");
        settings = std::make_unique<juce::PropertiesFile> (scratch != nullptr ? scratch->getFile() : screening.saveTo, options);

        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(), false);
        restoreEditorSize();
        window->setVisible (true);

        notices = std::make_unique<StandaloneNotices> (*window);
        if (screening.problem.isNotEmpty())
            notices->add ("ZUVOK: settings", screening.problem);
        if (window->getDeviceManager().getCurrentAudioDevice() == nullptr)
            notices->add ("ZUVOK: no audio device",
                          "No audio device could be opened: no sound card was found and no JACK server is running.\n\n"
                          "The panel and the presets work as usual. Once a device is there, choose it under "
                          "Options > Audio/MIDI Settings.");
    }

    void shutdown() override
    {
        // Also when the app ends by Ctrl-C in its terminal, which JUCE turns into a plain quit
        // without asking the window first: the effect's state would be lost.
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        saveEditorSize();
        notices = nullptr;
        window = nullptr;
        if (settings != nullptr)
            settings->saveIfNeeded();
        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        if (notices != nullptr)
            notices->dismissAll();

        // An open message box is dismissed first; the quit comes back once it has gone.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::AudioProcessorEditor* editor() const
    {
        auto* processor = window != nullptr ? window->getAudioProcessor() : nullptr;
        return processor != nullptr ? processor->getActiveEditor() : nullptr;
    }

    // JUCE's window keeps its place across starts; the panel's size is kept here beside it, and
    // goes through the panel's own limits, so a size edited by hand cannot make it odd.
    void restoreEditorSize()
    {
        const int width = settings->getIntValue ("editorWidth"), height = settings->getIntValue ("editorHeight");
        auto* panel = editor();
        if (panel == nullptr || width <= 0 || height <= 0)
            return;
        if (auto* limits = panel->getConstrainer())
            limits->setBoundsForComponent (panel, panel->getBounds().withSize (width, height), false, false, true, true);
        else
            panel->setSize (width, height);
    }

    void saveEditorSize()
    {
        if (auto* panel = editor(); panel != nullptr && settings != nullptr)
        {
            settings->setValue ("editorWidth", panel->getWidth());
            settings->setValue ("editorHeight", panel->getHeight());
        }
    }

    juce::PropertiesFile::Options options;
    std::unique_ptr<juce::TemporaryFile> scratch;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<StandaloneNotices> notices;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new ZuvokStandaloneApp(); }
