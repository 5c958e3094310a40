#pragma once

#include "engine/DenormalMode.h"
#include "engine/EngineParams.h"
#include "engine/GuitarEngine.h"
#include "signals/Noise.h"
#include "signals/PluckedGuitar.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Helpers shared by every benchmark group: inputs, the denormal mode and the per-frame counter.
namespace cdvbench
{

// The benchmarks flush denormals as the processor does, unless they measure what happens
// without it.
using cdv::DenormalMode;

// A stereo DI take: the plucked guitar, the right side a little later and quieter.
struct StereoTake
{
    std::vector<float> left, right;
};

inline StereoTake guitarTake(float fs, float seconds = 4.0f)
{
    StereoTake take;
    take.left = cdvsig::PluckedGuitar(fs).render(seconds);
    take.right.assign(take.left.size(), 0.0f);
    for (size_t n = 7; n < take.left.size(); ++n)
        take.right[n] = 0.8f * take.left[n - 7];
    return take;
}

// The heaviest settings: every macro at 100 %, reverb and delay on.
inline cdv::EngineParams heaviestParams(int voicing)
{
    cdv::EngineParams p;
    p.preset = voicing;
    p.ns1 = p.quality = p.aggression = p.leveler = 1.0f;
    p.reverbOn = p.delayOn = true;
    p.reverbMix = 0.3f;
    p.delayMix = 0.25f;
    return p;
}

// per_frame: CPU time for one frame (one sample of every channel; "650n" is 650 ns) when each
// iteration processes framesPerIteration frames.
inline void setPerFrame(benchmark::State& state, int framesPerIteration)
{
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(framesPerIteration),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// Streams a take through the engine in blocks, looping over the take.
class EngineStream
{
public:
    EngineStream(const StereoTake& t, int channelCount, int blockSize)
        : take(t), numChannels(channelCount), block(blockSize),
          left(static_cast<size_t>(blockSize)), right(static_cast<size_t>(blockSize))
    {
    }

    void processBlock(cdv::GuitarEngine& engine, const cdv::EngineParams& params)
    {
        if (pos + static_cast<size_t>(block) > take.left.size())
            pos = 0;
        std::copy_n(take.left.begin() + static_cast<long>(pos), block, left.begin());
        std::copy_n(take.right.begin() + static_cast<long>(pos), block, right.begin());
        float* ptrs[2] = {left.data(), right.data()};
        engine.process(ptrs, numChannels, block, params, meters);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        pos += static_cast<size_t>(block);
    }

private:
    const StereoTake& take;
    int numChannels;
    int block;
    std::vector<float> left, right;
    cdv::EngineMeters meters;
    size_t pos = 0;
};

} // namespace cdvbench
