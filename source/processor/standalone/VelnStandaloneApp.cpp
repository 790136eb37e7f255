// The standalone application. It is the class library's window and plug-in holder, with the same
// settings file; what it adds is what a desktop program is expected to do: answer --help and
// --version on the command line without opening a window, refuse options it does not know,
// say in its window when no audio device could be opened (a container, a headless machine)
// instead of sitting there silent, and say once when its settings cannot be saved.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "VelnPluginHolder.h"

#include <iostream>
#include <utility>

namespace
{
const char* const usageLine = "Usage: veln-tesso [--help] [--version]\n";
const char* const usage = "Usage: veln-tesso [--help] [--version]\n"
                          "\n"
                          "Plays the computer's audio input through the VELN Tesso effect to its audio\n"
                          "output, with MIDI from its MIDI inputs. Choose the devices under Options in\n"
                          "the window; the settings are kept for the next start.\n"
                          "\n"
                          "  -h, --help     show this text and quit\n"
                          "  -v, --version  show the version and quit\n";

class VelnStandaloneApp final : public juce::JUCEApplication, private juce::ChangeListener
{
public:
    VelnStandaloneApp()
    {
        // Where the class library's own application keeps its settings, so nothing moves.
        juce::PropertiesFile::Options options;
        options.applicationName = JucePlugin_Name;
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override
    {
        return JucePlugin_Name;
    }
    const juce::String getApplicationVersion() override
    {
        return JucePlugin_VersionString;
    }
    bool moreThanOneInstanceAllowed() override
    {
        return true;
    }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Each argument as the program was given it, quotes and spaces intact.
        const auto arguments = getCommandLineParameterArray();
        for (const auto& argument : arguments)
        {
            if (!knownOptions().contains (argument))
            {
                // Ignored, it would open a window (or, with no display, run unseen) that
                // nobody asked for.
                std::cerr << "veln-tesso: unknown option '" << argument << "'\n" << usageLine << std::flush;
                setApplicationReturnValue (2);
                quit();
                return;
            }
        }

        if (arguments.contains ("--version") || arguments.contains ("-v"))
        {
            std::cout << JucePlugin_Name << " " << JucePlugin_VersionString << std::endl;
            quit();
            return;
        }
        if (arguments.contains ("--help") || arguments.contains ("-h"))
        {
            std::cout << usage << std::flush;
            quit();
            return;
        }

        if (!canWrite (properties.getUserSettings()->getFile()))
            reportUnsavedSettings();

        std::unique_ptr<juce::StandalonePluginHolder> holder =
            std::make_unique<veln::VelnPluginHolder> (properties.getUserSettings());

        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            // Nowhere to show a window: the effect still runs on the audio devices.
            headlessHolder = std::move (holder);
            return;
        }

        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            std::move (holder));
        window->pluginHolder->deviceManager.addChangeListener (this);
        showDeviceState();
        window->setVisible (true);
    }

    void shutdown() override
    {
        if (window != nullptr)
            window->pluginHolder->deviceManager.removeChangeListener (this);
        headlessHolder = nullptr;
        window = nullptr;
        if (!properties.saveIfNeeded())
            reportUnsavedSettings();
    }

    void systemRequestedQuit() override
    {
        if (headlessHolder != nullptr)
            headlessHolder->savePluginState();
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        else
            quit();
    }

private:
    static juce::StringArray knownOptions()
    {
        return {"--help", "-h", "--version", "-v"};
    }

    /** Whether the file can be written, or created where its nearest existing folder is. */
    static bool canWrite (const juce::File& file)
    {
        if (file.exists())
            return file.existsAsFile() && file.hasWriteAccess();

        auto nearest = file.getParentDirectory();
        while (!nearest.exists() && nearest.getParentDirectory() != nearest)
            nearest = nearest.getParentDirectory();
        return nearest.isDirectory() && nearest.hasWriteAccess();
    }

    /** The settings (devices, window place, the effect's state) would be lost at quit without
        a word: said once, on the terminal, with the place that could not be written. */
    void reportUnsavedSettings()
    {
        if (std::exchange (unsavedSettingsReported, true))
            return;

        std::cerr << JucePlugin_Name << ": the settings cannot be saved in "
                  << properties.getUserSettings()->getFile().getFullPathName()
                  << ", so they will not be kept for the next start.\n"
                  << std::flush;
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        showDeviceState();
    }

    void showDeviceState()
    {
        const bool hasDevice = window->pluginHolder->deviceManager.getCurrentAudioDevice() != nullptr;
        window->setName (hasDevice ? getApplicationName()
                                   : getApplicationName() + " - no audio device (choose one under Options)");
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> headlessHolder;
    bool unsavedSettingsReported = false;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VelnStandaloneApp();
}
