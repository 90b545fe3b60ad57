// The standalone app: JUCE's standalone window around the plug-in. Its settings file is screened
// before JUCE reads it, and the user is told in plain words what went wrong at start (settings set
// aside or not kept, no audio device), so the panel never just sits there without a reason.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "StandaloneNotices.h"
#include "editor/PlimoArtwork.h"
#include "editor/PluginEditor.h"
#include "state/ZuvokSettingsFile.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// JUCE's standalone window without the frame it draws for resizing by the edges: the panel has its
// own corner for that, and on a 1920-pixel screen at scale 2 (960 units) the frame alone would keep
// even the smallest panel from fitting.
class ZuvokStandaloneWindow : public juce::StandaloneFilterWindow
{
public:
    ZuvokStandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
        : juce::StandaloneFilterWindow (title, background, settings, false)
    {
        // JUCE sized the window while it still had the frame.
        if (auto* content = getContentComponent())
            setContentComponentSize (content->getWidth(), content->getHeight());
    }

    juce::BorderSize<int> getBorderThickness() override { return {}; }

    // Options > Reset to default state makes the content, and the panel in it, anew.
    std::function<void()> onNewContent;

private:
    void childrenChanged() override
    {
        juce::StandaloneFilterWindow::childrenChanged();
        // Also noted when it goes, since the new content may be made where the old one was.
        if (getContentComponent() != lastContent)
        {
            lastContent = getContentComponent();
            if (lastContent != nullptr && onNewContent != nullptr)
                onNewContent();
        }
    }

    juce::Component* lastContent = getContentComponent();
};

// The window's own buttons in JUCE's look, with the panel's amber ring while the keys are on them.
struct WindowButtonLook : juce::LookAndFeel_V4
{
    void drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& background, bool over, bool down) override
    {
        juce::LookAndFeel_V4::drawButtonBackground (g, b, background, over, down);
        if (b.hasKeyboardFocus (false))
        {
            g.setColour (plimo::colors::backlitGlow);
            g.drawRoundedRectangle (b.getLocalBounds().toFloat().reduced (1.0f), 4.0f, 1.5f);
        }
    }
};

// The text button with this text inside the window, outside the panel, or null.
juce::TextButton* windowButton (juce::Component& within, const juce::String& text, const juce::Component* panel)
{
    for (auto* child : within.getChildren())
    {
        if (child == panel)
            continue;
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = windowButton (*child, text, panel))
            return found;
    }
    return nullptr;
}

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

        window = std::make_unique<ZuvokStandaloneWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get());
        restoreEditorSize();
        fitOnScreen();
        joinTabRound();
        window->onNewContent = [this] { joinTabRound(); };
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
        if (width > 0 && height > 0)
            setPanelSize (width, height);
    }

    void setPanelSize (int width, int height)
    {
        auto* panel = editor();
        if (panel == nullptr)
            return;
        if (auto* limits = panel->getConstrainer())
            limits->setBoundsForComponent (panel, panel->getBounds().withSize (width, height), false, false, true, true);
        else
            panel->setSize (width, height);
    }

    // The window opens whole on the screen it is on (the one holding most of it), the panel at the
    // size it had if that fits, else at the largest that does within its own limits; the place it
    // had is kept as far as the screen allows. At scale 2 a 1920 x 1080 screen is 960 x 540 units,
    // less than the panel's default width.
    void fitOnScreen()
    {
        auto* panel = editor();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getBounds());
        if (panel == nullptr || display == nullptr)
            return;

        const auto area = display->userArea;
        const int frameWidth = window->getWidth() - panel->getWidth(), frameHeight = window->getHeight() - panel->getHeight();
        const double aspect = (double) panel->getWidth() / juce::jmax (1, panel->getHeight());
        const int roomWidth = juce::jmin (area.getWidth() - frameWidth, (int) std::floor ((area.getHeight() - frameHeight) * aspect));
        if (panel->getWidth() > roomWidth)
            setPanelSize (roomWidth, (int) std::floor (roomWidth / aspect));

        const auto bounds = window->getBounds();
        window->setTopLeftPosition (juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - bounds.getWidth()), bounds.getX()),
                                    juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - bounds.getHeight()), bounds.getY()));
    }

    // Options and Settings... (the bar saying the input is muted) come after the panel's controls
    // in the Tab round, so the audio settings are reached from the keyboard too.
    void joinTabRound()
    {
        auto* panel = dynamic_cast<ZuvokAudioProcessorEditor*> (editor());
        if (panel == nullptr)
            return;
        std::vector<juce::Component*> controls;
        for (const auto* text : { "Options", "Settings..." })
            if (auto* button = windowButton (*window, text, panel))
            {
                button->setLookAndFeel (&windowButtonLook);
                controls.push_back (button);
            }
        panel->addWindowControls (controls);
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
    WindowButtonLook windowButtonLook; // outlives the window's buttons
    std::unique_ptr<ZuvokStandaloneWindow> window;
    std::unique_ptr<StandaloneNotices> notices;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new ZuvokStandaloneApp(); }
