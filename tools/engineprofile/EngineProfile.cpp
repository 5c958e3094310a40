// Runs the engine alone on the plucked-guitar take, for profilers and instruction counts:
//   valgrind --tool=callgrind --toggle-collect='cdv::GuitarEngine::process(*'
//            cindervale_engine_profile --heaviest
// counts only the audio path (no preparation, no signal generation). Prints the frames
// processed and the wall-clock time per frame. tools/engineprofile/instructions.sh runs it so
// for the heaviest settings and the defaults, stereo and mono, and prints instructions per frame.
#include "engine/DenormalMode.h"
#include "engine/GuitarEngine.h"
#include "signals/Noise.h"
#include "signals/PluckedGuitar.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Printed when a flag is unknown or its value is missing; main then exits with status 2.
void usage()
{
    std::fprintf(
        stderr,
        "usage: cindervale_engine_profile [--heaviest] [--voicing N] [--channels 1|2]\n"
        "       [--rate HZ] [--block N] [--seconds S] [--input guitar|noise|silence]\n"
        "       [--no-ftz]\n"
        "  --heaviest  NS1, Studio Quality, Aggression and Pitch-Peak & Leveler at 100 %%,\n"
        "              reverb and delay on (default voicing 6, stereo, 48 kHz)\n");
}

} // namespace

// The whole input is rendered and the engine prepared before the clock starts, so the timed span
// holds only the block loop around process.
int main(int argc, char** argv)
{
    int voicing = 6;
    int numChannels = 2;
    float rate = 48000.0f;
    int block = 256;
    float seconds = 4.0f;
    bool heaviest = false;
    bool ftz = true;
    std::string input = "guitar";
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        // Each flag that takes a value checks this first, so reading argv[++i] never runs past the
        // last argument; a trailing valued flag falls through to usage.
        const bool hasValue = i + 1 < argc;
        if (a == "--heaviest")
            heaviest = true;
        else if (a == "--no-ftz")
            ftz = false;
        else if (a == "--voicing" && hasValue)
            voicing = std::atoi(argv[++i]);
        else if (a == "--channels" && hasValue)
            numChannels = std::clamp(std::atoi(argv[++i]), 1, 2);
        else if (a == "--rate" && hasValue)
            rate = static_cast<float>(std::atof(argv[++i]));
        else if (a == "--block" && hasValue)
            block = std::max(1, std::atoi(argv[++i]));
        else if (a == "--seconds" && hasValue)
            seconds = static_cast<float>(std::atof(argv[++i]));
        else if (a == "--input" && hasValue)
            input = argv[++i];
        else
        {
            usage();
            return 2;
        }
    }

    // The processor runs the engine with denormals flushed to zero.
    const cdv::DenormalMode denormals(ftz);

    std::vector<float> left;
    // Any other --input word gives silence; the sample count is seconds times rate truncated, so 4
    // s at 48000 Hz gives 192000 samples.
    if (input == "guitar")
        left = cdvsig::PluckedGuitar(rate).render(seconds);
    else if (input == "noise")
        left = cdvsig::whiteNoise(static_cast<int>(seconds * rate), 0.1f, 1u);
    else
        left.assign(static_cast<size_t>(seconds * rate), 0.0f);
    std::vector<float> right(left.size());
    // The first 7 right samples stay zero; after that right is left delayed 7 samples at 0.8 gain,
    // so the two channels differ.
    for (size_t n = 7; n < left.size(); ++n)
        right[n] = 0.8f * left[n - 7];

    cdv::EngineParams p;
    p.preset = voicing;
    // Overrides the macros and effects but keeps the voicing from --voicing.
    if (heaviest)
    {
        p.ns1 = p.quality = p.aggression = p.leveler = 1.0f;
        p.reverbOn = p.delayOn = true;
        p.reverbMix = 0.3f;
        p.delayMix = 0.25f;
    }

    cdv::GuitarEngine engine;
    // Prepared with the block size as the largest block process will get; the last block may be
    // shorter.
    engine.prepare(rate, block);
    cdv::EngineMeters meters;
    std::vector<float> l(static_cast<size_t>(block)), r(l.size());
    const auto start = std::chrono::steady_clock::now();
    for (size_t pos = 0; pos < left.size(); pos += static_cast<size_t>(block))
    {
        // The final block takes what remains: 4 s at 44100 Hz is 176400 samples, 689 full blocks
        // of 256 and one of 16.
        const size_t n = std::min(static_cast<size_t>(block), left.size() - pos);
        // Fresh input is copied in each time because process writes its output into these buffers
        // through ptrs.
        std::memcpy(l.data(), left.data() + pos, n * sizeof(float));
        std::memcpy(r.data(), right.data() + pos, n * sizeof(float));
        float* ptrs[2] = {l.data(), r.data()};
        engine.process(ptrs, numChannels, static_cast<int>(n), p, meters);
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // The time is divided by frames, not by frames times channels.
    std::printf("frames %zu channels %d voicing %d ns_per_frame %.1f\n", left.size(), numChannels,
                voicing, ns / static_cast<double>(left.size()));
    return 0;
}
