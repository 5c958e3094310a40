#include "BenchSupport.h"
#include "engine/NoiseCleanup.h"
#include "engine/PitchPeakTamer.h"
#include "engine/StereoSample.h"
#include "engine/VoicingEq.h"
#include "engine/Voicings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// A played-guitar stand-in: a decaying 220 Hz note every half second over noise and hum, so
// every branch of the stages (notches, expander opening and closing, tamer cuts) is exercised.
std::vector<float> testSignal(float fs, int n)
{
    std::vector<float> x(static_cast<size_t>(n));
    cdvsig::Noise hiss(12345u);
    for (int i = 0; i < n; ++i)
    {
        const float noise = 0.002f * hiss.next();
        const float t = std::fmod(static_cast<float>(i) / fs, 0.5f);
        const float note = 0.3f * std::exp(-t / 0.15f) * std::sin(6.2831853f * 220.0f * t);
        const float hum = 0.002f * std::sin(6.2831853f * 60.0f * static_cast<float>(i) / fs);
        x[static_cast<size_t>(i)] = note + noise + hum;
    }
    return x;
}

// Clean-up, pitch-peak tamer and voicing EQ, control ticks included: all three in a row
// (stages 0) or each alone (1 clean-up, 2 tamer, 3 EQ). Engaged: NS1 and leveler at 100 %
// (every branch runs); idle: both at 0 (only the DC blocker, detectors, trackers and the EQ).
// Both channels run side by side in one vector; in mono the right lane carries silence, as in
// the engine. "per_frame" is the CPU time for one sample of all channels.
void cleanupTamerEq(benchmark::State& state)
{
    cdvbench::DenormalMode ftz(true);
    const float fs = 48000.0f;
    const int numChannels = static_cast<int>(state.range(0));
    const int stages = static_cast<int>(state.range(1));
    const bool runCleanup = stages == 0 || stages == 1;
    const bool runTamer = stages == 0 || stages == 2;
    const bool runEq = stages == 0 || stages == 3;
    cdv::NoiseCleanup cleanup;
    cdv::PitchPeakTamer tamer;
    cdv::VoicingEq eq;
    const cdv::VoicingRow& row = cdv::kPresets[6];
    cleanup.prepare(fs);
    tamer.prepare(fs);
    eq.prepare(fs);
    cleanup.reset();
    tamer.reset();
    eq.reset();
    cleanup.setVoicing(row);
    tamer.setVoicing(row);
    eq.setVoicing(row);

    cdv::ControlContext ctx;
    ctx.fs = fs;
    ctx.dt = cdv::kSliceLength / fs;
    ctx.voicing = &row;
    const float amount = state.range(2) != 0 ? 1.0f : 0.0f;
    ctx.ns1 = amount;
    ctx.leveler = amount;
    ctx.numChannels = numChannels;

    const int blockSize = 512;
    const auto mono = testSignal(fs, 48000 * 4);
    std::vector<cdv::StereoSample> signal(mono.size());
    for (size_t k = 0; k < mono.size(); ++k)
        signal[k] = cdv::stereo(mono[k], numChannels == 2 ? 0.8f * mono[k] : 0.0f);
    std::vector<cdv::StereoSample> buffer(static_cast<size_t>(blockSize));
    size_t pos = 0;
    for (auto _ : state)
    {
        for (int n = 0; n < blockSize; n += cdv::kSliceLength)
        {
            cleanup.controlTick(ctx);
            tamer.controlTick(ctx);
            // Each stage over the slice before the next, as the engine runs them.
            cdv::StereoSample* v = buffer.data() + n;
            const cdv::StereoSample* x = signal.data() + pos + static_cast<size_t>(n);
            const cdv::StageSlice inPlace{v, v, cdv::kSliceLength, numChannels};
            if (runCleanup)
                cleanup.processSlice({x, v, cdv::kSliceLength, numChannels});
            else
                std::copy(x, x + cdv::kSliceLength, v);
            if (runTamer && tamer.active())
                tamer.processSlice(inPlace);
            if (runEq)
                eq.processSlice(inPlace);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
        pos = (pos + blockSize) % (signal.size() - blockSize);
    }
    cdvbench::setPerFrame(state, blockSize);
}

} // namespace

BENCHMARK(cleanupTamerEq)
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"channels", "stages", "engaged"})
    ->Unit(benchmark::kMicrosecond);
