#include "standalone/StandaloneWindow.h"
#include "standalone/StopSignal.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace
{
// The platform's words for the help text.
#if JUCE_WINDOWS
const char* const kProgram = "Cindervale.exe";
const char* const kDisplay = "It opens a window; --help and --version print and quit.";
const char* const kAudioSystems = "Windows Audio or DirectSound";
const char* const kSettingsFile = "%APPDATA%\\Cindervale\\Cindervale.settings";
#else
const char* const kProgram = "cindervale";
const char* const kDisplay =
    "Needs a display: it opens a window; --help and --version print and quit without one.";
const char* const kAudioSystems = "JACK or ALSA";
const char* const kSettingsFile = "~/.config/Cindervale.settings";
#endif

std::string helpText()
{
    return std::string("Cindervale: the guitar effect as a program of its own, for playing live.\n"
                       "A guitar comes in through an audio interface, runs through the effect and "
                       "goes out to\nspeakers or headphones, with the plug-in's own window to "
                       "play it.\n\nUsage: ") +
           kProgram + "\n       " + kProgram + " --help | --version\n\n" + kDisplay +
           "\nOptions > Audio/MIDI Settings chooses " + kAudioSystems +
           " and the devices.\n"
           "The input is muted at first, against feedback from speakers into a microphone\n"
           "(\"Audio input is muted to avoid feedback loop\"): its Settings... button opens the\n"
           "audio settings, where the \"Mute audio input\" switch lets the input through.\n"
           "The delay follows the tempo in the title bar (type it, drag it, or tap TAP).\n"
           "Settings are kept in " +
           kSettingsFile + ".\n";
}

// A Windows program with a window has no console of its own: typed at a command prompt, what
// it prints would go nowhere. It prints into the prompt's console instead, unless its output
// is already going somewhere (a pipe or a file).
void printToTheCallersConsole()
{
#if JUCE_WINDOWS
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
    {
        FILE* ignored = nullptr;
        freopen_s(&ignored, "CONOUT$", "w", stdout);
        freopen_s(&ignored, "CONOUT$", "w", stderr);
        std::cout.clear();
        std::cerr.clear();
    }
#endif
}

// Why there is no display to open the window on, if there is none. The framework's window
// would read the main display's area without checking that there is one; and with DISPLAY
// unset the framework would try display :0, which over SSH is someone's desktop, if anyone's.
std::optional<std::string> missingDisplay()
{
#if JUCE_LINUX || JUCE_BSD
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return "DISPLAY is not set";
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "cannot open DISPLAY " + std::string(display);
#else
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return "no screen";
#endif
    return std::nullopt;
}

class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // Where the framework's own standalone program keeps its settings, so that they carry
        // over.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        properties.setStorageParameters(options);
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

    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        const auto arguments = getCommandLineParameterArray();
        if (arguments.contains("--help") || arguments.contains("-h") ||
            arguments.contains("--version"))
            printToTheCallersConsole();
        if (arguments.contains("--help") || arguments.contains("-h"))
        {
            std::cout << helpText();
            quit();
            return;
        }
        if (arguments.contains("--version"))
        {
            std::cout << getApplicationName() << " " << getApplicationVersion() << "\n";
            quit();
            return;
        }
        if (const auto missing = missingDisplay())
        {
            std::cerr << "Cindervale needs a display to open its window and found none ("
                      << *missing << "); see --help\n";
            setApplicationReturnValue(1);
            quit();
            return;
        }
        window =
            std::make_unique<StandaloneWindow>(getApplicationName(), *properties.getUserSettings());
        window->setVisible(true);
        stopSignal = std::make_unique<StopSignal>([this] { systemRequestedQuit(); });
    }

    void shutdown() override
    {
        stopSignal = nullptr;
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        // An open dialog closes first; then the quit is asked again.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay(100,
                                        []
                                        {
                                            if (auto* app = getInstance())
                                                app->systemRequestedQuit();
                                        });
            return;
        }
        quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<StandaloneWindow> window;
    std::unique_ptr<StopSignal> stopSignal;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
