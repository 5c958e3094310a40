// The whole engine, frame by frame, on the plucked-guitar take in blocks of 256: every voicing
// in mono and stereo at 44.1, 48 and 96 kHz; the heaviest settings on silence, noise and the
// take with and without denormals flushed (a denormal stall shows as silence costing more than
// noise; bench_silent_tail.cpp does the same at the defaults after a long decay); and a running
// preset morph. "per_frame" is the CPU time for one sample of all channels. Per-stage costs
// are in the other groups of this program.
#include "BenchSupport.h"

#include "engine/GuitarEngine.h"
#include "engine/Voicings.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{

constexpr int kBlock = 256;

const cdvbench::StereoTake& takeAt(float fs)
{
    static std::map<float, cdvbench::StereoTake> takes;
    auto it = takes.find(fs);
    if (it == takes.end())
        it = takes.emplace(fs, cdvbench::guitarTake(fs)).first;
    return it->second;
}

// Every voicing at the parameters' defaults; args: channels, voicing, sample rate.
void BM_EngineVoicing(benchmark::State& state)
{
    cdvbench::DenormalMode ftz(true);
    const int numChannels = static_cast<int>(state.range(0));
    const int voicing = static_cast<int>(state.range(1));
    const float fs = static_cast<float>(state.range(2));
    auto engine = std::make_unique<cdv::GuitarEngine>();
    engine->prepare(fs, kBlock);
    cdv::EngineParams params;
    params.preset = voicing;
    cdvbench::EngineStream stream(takeAt(fs), numChannels, kBlock);
    for (int i = 0; i < 200; ++i) // settle the smoothers and fill the lines
        stream.processBlock(*engine, params);
    for (auto _ : state)
        stream.processBlock(*engine, params);
    cdvbench::setPerFrame(state, kBlock);
}

enum Input
{
    guitar = 0,
    noise = 1,
    silence = 2,
};

// The heaviest settings (voicing 6, 48 kHz); args: channels, input, flush-to-zero. Silence comes
// after two seconds of playing, so every filter, line and envelope is decaying toward zero:
// without flush-to-zero those tails pass through the denormal range.
void BM_EngineHeaviest(benchmark::State& state)
{
    const int numChannels = static_cast<int>(state.range(0));
    const auto input = static_cast<Input>(state.range(1));
    cdvbench::DenormalMode ftz(state.range(2) != 0);
    const float fs = 48000.0f;
    auto engine = std::make_unique<cdv::GuitarEngine>();
    engine->prepare(fs, kBlock);
    const auto params = cdvbench::heaviestParams(6);

    cdvbench::StereoTake quiet;
    quiet.left.assign(static_cast<size_t>(fs), 0.0f);
    quiet.right = quiet.left;
    cdvbench::StereoTake hiss;
    hiss.left = cdvsig::whiteNoise(static_cast<int>(fs), 0.1f, 1u);
    hiss.right = cdvsig::whiteNoise(static_cast<int>(fs), 0.1f, 2u);
    const cdvbench::StereoTake& measured =
        input == guitar ? takeAt(fs) : (input == noise ? hiss : quiet);

    cdvbench::EngineStream playing(takeAt(fs), numChannels, kBlock);
    for (int i = 0; i < static_cast<int>(2.0f * fs) / kBlock; ++i)
        playing.processBlock(*engine, params);
    cdvbench::EngineStream stream(measured, numChannels, kBlock);
    for (int i = 0; i < static_cast<int>(0.5f * fs) / kBlock; ++i)
        stream.processBlock(*engine, params);
    for (auto _ : state)
        stream.processBlock(*engine, params);
    cdvbench::setPerFrame(state, kBlock);
}

// A preset morph that never ends: whenever one settles, the next voicing is selected. Stereo,
// 48 kHz, the take at the defaults. "morphing" is the share of blocks that ran a morph.
void BM_EngineMorph(benchmark::State& state)
{
    cdvbench::DenormalMode ftz(true);
    const float fs = 48000.0f;
    auto engine = std::make_unique<cdv::GuitarEngine>();
    engine->prepare(fs, kBlock);
    cdv::EngineParams params;
    cdvbench::EngineStream stream(takeAt(fs), 2, kBlock);
    stream.processBlock(*engine, params);
    int64_t blocks = 0, morphing = 0;
    for (auto _ : state)
    {
        if (!engine->isMorphing())
            params.preset = (params.preset + 5) % cdv::kNumPresets;
        stream.processBlock(*engine, params);
        ++blocks;
        morphing += engine->isMorphing() ? 1 : 0;
    }
    cdvbench::setPerFrame(state, kBlock);
    state.counters["morphing"] = static_cast<double>(morphing) / static_cast<double>(blocks);
}

} // namespace

BENCHMARK(BM_EngineVoicing)
    ->ArgsProduct({{1, 2},
                   benchmark::CreateDenseRange(0, cdv::kNumPresets - 1, 1),
                   {44100, 48000, 96000}})
    ->ArgNames({"channels", "voicing", "rate"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineHeaviest)
    ->ArgsProduct({{1, 2}, {guitar, noise, silence}, {1, 0}})
    ->ArgNames({"channels", "input", "ftz"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineMorph)->Unit(benchmark::kMicrosecond);
