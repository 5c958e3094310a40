#include "PluginHost.h"
#include "QuietX11.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#if JUCE_WINDOWS
#include <process.h>
#endif

namespace
{

// A temporary folder of this process alone, made TMPDIR for the whole run: the framework's LV2
// host unpacks bundles of its own into TMPDIR, and the LV2 host's private HOME lies there too.
// It is removed at exit; ctest points TMPDIR into the build tree and clears that around the
// run, so what a crashed run leaves behind is removed too.
class PrivateTempFolder
{
public:
    PrivateTempFolder()
    {
#if JUCE_WINDOWS
        // Windows programs take their temporary folder from TMP (Wine's too).
        std::error_code error;
        const auto folder = std::filesystem::temp_directory_path(error) /
                            ("host_tests-" + std::to_string(_getpid()));
        if (error || !std::filesystem::create_directories(folder, error))
        {
            std::fprintf(stderr, "host_tests: cannot create %s\n", folder.string().c_str());
            std::exit(1);
        }
        path = folder.string();
        _putenv_s("TMP", path.c_str());
        _putenv_s("TEMP", path.c_str());
#else
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/host_tests-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
        {
            std::perror(("host_tests: cannot create " + pattern).c_str());
            std::exit(1);
        }
        path = pattern;
        setenv("TMPDIR", path.c_str(), 1);
#endif
    }

    ~PrivateTempFolder()
    {
        std::error_code ignored; // symbolic links inside are removed, not followed
        std::filesystem::remove_all(path, ignored);
    }

    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

private:
    std::string path;
};

} // namespace

int main(int argc, char** argv)
{
    // Before anything reads TMPDIR, and destroyed after the framework has shut down.
    const PrivateTempFolder temp;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        cdvhost::quietX11Errors();

        uint32_t seed = std::random_device{}();
        if (const char* fromEnvironment = std::getenv("CINDERVALE_SEED"))
            seed = static_cast<uint32_t>(std::strtoul(fromEnvironment, nullptr, 10));
        cdvhost::setRunSeed(seed);
        std::printf("host_tests: random seed %u (run with CINDERVALE_SEED=%u to replay)\n", seed,
                    seed);
        std::fflush(stdout);

        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
