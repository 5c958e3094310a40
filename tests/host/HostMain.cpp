#include "PluginHost.h"
#include "QuietX11.h"

#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    cdvhost::quietX11Errors();

    uint32_t seed = std::random_device{}();
    if (const char* fromEnvironment = std::getenv("CINDERVALE_SEED"))
        seed = static_cast<uint32_t>(std::strtoul(fromEnvironment, nullptr, 10));
    cdvhost::setRunSeed(seed);
    std::printf("host_tests: random seed %u (run with CINDERVALE_SEED=%u to replay)\n", seed, seed);
    std::fflush(stdout);

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
