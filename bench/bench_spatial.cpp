// Cost of the two time effects, each on its own, with a control tick every slice as in
// the engine, in mono and stereo (the argument, "channels"). "per_frame" is the CPU time for one
// sample of all channels together.
#include "BenchSupport.h"
#include "engine/ControlContext.h"
#include "engine/Voicings.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int kBlock = 512;
constexpr float kRate = 48000.0f;

cdv::ControlContext makeContext(const cdv::EngineParams& params, int numChannels)
{
    cdv::ControlContext ctx;
    ctx.fs = kRate;
    ctx.dt = cdv::kSliceLength / kRate;
    ctx.voicing = &cdv::kPresets[1]; // a voicing with ping-pong and wow
    ctx.params = &params;
    ctx.numChannels = numChannels;
    return ctx;
}

template <typename Stage>
void runStage(benchmark::State& state, Stage& stage, const cdv::ControlContext& ctx)
{
    cdvbench::DenormalMode ftz(true);
    const int numChannels = ctx.numChannels;
    const auto left = cdvsig::whiteNoise(kBlock, 0.3f, 1u);
    const auto right = cdvsig::whiteNoise(kBlock, 0.3f, 2u);
    std::vector<cdv::StereoSample> dry(static_cast<size_t>(kBlock)), wet(dry.size());
    for (size_t n = 0; n < dry.size(); ++n)
        dry[n] = cdv::stereo(left[n], right[n]);
    for (auto _ : state)
    {
        // One slice per control interval, as the engine runs the effects.
        for (int n = 0; n < kBlock; n += cdv::kSliceLength)
        {
            stage.controlTick(ctx);
            stage.processSlice({dry.data() + n, wet.data() + n, cdv::kSliceLength, numChannels});
        }
        benchmark::DoNotOptimize(wet.data());
        benchmark::ClobberMemory();
    }
    cdvbench::setPerFrame(state, kBlock);
}

void BM_Reverb(benchmark::State& state)
{
    cdv::SpatialReverb reverb;
    cdv::EngineParams params;
    reverb.prepare(kRate);
    reverb.setVoicing(cdv::kPresets[1]);
    runStage(state, reverb, makeContext(params, static_cast<int>(state.range(0))));
}

void BM_TapeDelay(benchmark::State& state)
{
    cdv::TapeDelay delay;
    cdv::EngineParams params;
    delay.prepare(kRate);
    delay.reset();
    delay.setVoicing(cdv::kPresets[1]);
    runStage(state, delay, makeContext(params, static_cast<int>(state.range(0))));
}

} // namespace

BENCHMARK(BM_Reverb)->Arg(1)->Arg(2)->ArgNames({"channels"});
BENCHMARK(BM_TapeDelay)->Arg(1)->Arg(2)->ArgNames({"channels"});
