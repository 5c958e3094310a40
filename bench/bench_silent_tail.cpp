// Silence after a decayed tail must cost no more than noise: the decaying reverb, echo and
// filter states would otherwise sink into denormal numbers and stall the processor. The
// whole engine runs with every parameter at its default, in 512-sample stereo blocks, with
// denormals flushed as the processor does. The "no_flush" variant shows what the flush saves.
#include "BenchSupport.h"
#include "engine/GuitarEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

struct Rig
{
    cdv::GuitarEngine engine;
    cdv::EngineParams params;
    cdv::EngineMeters meters;
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);

    Rig() { engine.prepare(kRate, kBlock); }

    void block()
    {
        float* ptrs[2] = {left.data(), right.data()};
        engine.process(ptrs, 2, kBlock, params, meters);
    }
};

void BM_Noise(benchmark::State& state)
{
    cdvbench::DenormalMode flush(true);
    Rig rig;
    const std::vector<float> input = cdvsig::whiteNoise(kBlock, 0.3f, 12345u);
    for (auto _ : state)
    {
        rig.left = input;
        rig.right = input;
        rig.block();
        benchmark::DoNotOptimize(rig.left.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    cdvbench::setPerFrame(state, kBlock);
}

// An impulse, then 40 s of silence so that every tail has decayed far below audibility before
// the timing starts.
void silenceAfterTail(benchmark::State& state, bool flush)
{
    cdvbench::DenormalMode mode(flush);
    Rig rig;
    rig.left[0] = rig.right[0] = 1.0f;
    for (int i = 0; i < static_cast<int>(40.0 * kRate) / kBlock; ++i)
    {
        rig.block();
        std::fill(rig.left.begin(), rig.left.end(), 0.0f);
        std::fill(rig.right.begin(), rig.right.end(), 0.0f);
    }
    for (auto _ : state)
    {
        std::fill(rig.left.begin(), rig.left.end(), 0.0f);
        std::fill(rig.right.begin(), rig.right.end(), 0.0f);
        rig.block();
        benchmark::DoNotOptimize(rig.left.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    cdvbench::setPerFrame(state, kBlock);
}

void BM_SilenceAfterTail(benchmark::State& state)
{
    silenceAfterTail(state, true);
}

void BM_SilenceAfterTail_no_flush(benchmark::State& state)
{
    silenceAfterTail(state, false);
}

BENCHMARK(BM_Noise);
BENCHMARK(BM_SilenceAfterTail);
BENCHMARK(BM_SilenceAfterTail_no_flush);

} // namespace
