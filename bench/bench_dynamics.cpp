// Cost of the dynamics and enhancement stages, each on its own with a control tick every
// slice as in the engine, in mono and stereo (the last argument, "channels"), and of the whole
// dry chain through the engine (reverb and delay off). "per_frame" is the CPU time for one
// sample of all channels together.
// The phrase benchmarks also report the gain-reduction meter over a plucked test phrase.
#include "BenchSupport.h"
#include "engine/GuitarEngine.h"
#include "engine/StereoSample.h"
#include "engine/Voicings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

constexpr int kBlock = 512;
constexpr float kRate = 48000.0f;

// Eight seconds of plucked notes: four harmonics with their own decays, loud and soft notes
// alternating, a pause in the middle.
std::vector<float> testPhrase()
{
    std::vector<float> out(static_cast<size_t>(8.0f * kRate), 0.0f);
    const float notes[] = {82.4f, 110.0f, 146.8f, 196.0f, 246.9f, 329.6f};
    for (int i = 0; i < 16; ++i)
    {
        if (i == 8)
            continue; // the pause
        const float onset = 0.5f * static_cast<float>(i);
        const float velocity = i % 2 == 0 ? 0.7f : 0.12f;
        const float f0 = notes[i % 6];
        const size_t start = static_cast<size_t>(onset * kRate);
        for (size_t n = start; n < out.size(); ++n)
        {
            const float t = static_cast<float>(n - start) / kRate;
            float v = 0.0f;
            for (int h = 1; h <= 4; ++h)
                v += std::exp(-t * (1.5f + 2.0f * static_cast<float>(h))) / static_cast<float>(h) *
                     std::sin(6.2831853f * f0 * static_cast<float>(h) * t);
            out[n] += velocity * 0.6f * v;
        }
    }
    return out;
}

cdv::ControlContext makeContext(int voicing, float quality, float aggression, float leveler,
                                int numChannels)
{
    cdv::ControlContext ctx;
    ctx.fs = kRate;
    ctx.dt = cdv::kSliceLength / kRate;
    ctx.voicing = &cdv::kPresets[voicing];
    ctx.quality = quality;
    ctx.aggression = aggression;
    ctx.leveler = leveler;
    ctx.numChannels = numChannels;
    return ctx;
}

// The channel count of a benchmark: its argument at index (the first, so that mono and stereo
// come side by side in the listing).
int channelsOf(const benchmark::State& state, int index)
{
    return static_cast<int>(state.range(index));
}

// Runs one stage on numChannels channels, ticking once per slice and running the slice in
// place, as the engine does. The channels come side by side in one vector, as the engine
// carries them; in mono the right lane is silent.
template <typename Tick, typename Slice>
void runStage(benchmark::State& state, int numChannels, Tick tick, Slice slice)
{
    cdvbench::DenormalMode ftz(true);
    const auto left = cdvsig::whiteNoise(kBlock, 0.3f, 1u);
    const auto right = cdvsig::whiteNoise(kBlock, 0.3f, 2u);
    std::vector<cdv::StereoSample> input(static_cast<size_t>(kBlock));
    for (size_t n = 0; n < input.size(); ++n)
        input[n] = cdv::stereo(left[n], numChannels > 1 ? right[n] : 0.0f);
    std::vector<cdv::StereoSample> buffer(input.size());
    for (auto _ : state)
    {
        buffer = input;
        for (int n = 0; n < kBlock; n += cdv::kSliceLength)
        {
            tick();
            cdv::StereoSample* v = buffer.data() + n;
            slice(cdv::StageSlice{v, v, cdv::kSliceLength, numChannels});
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    cdvbench::setPerFrame(state, kBlock);
}

void BM_SwellGlideModulation(benchmark::State& state)
{
    const int voicing = static_cast<int>(state.range(1));
    cdv::SwellGlideModulation stage;
    stage.prepare(kRate);
    stage.reset();
    stage.setVoicing(cdv::kPresets[voicing]);
    const auto ctx = makeContext(voicing, 0.0f, 0.0f, 0.0f, channelsOf(state, 0));
    const cdv::StereoSample gate = cdv::splat(0.001f);
    runStage(
        state, ctx.numChannels, [&] { stage.controlTick(ctx, gate); },
        [&](const cdv::StageSlice& s) { stage.processSlice(s); });
}

void BM_Aggression(benchmark::State& state)
{
    const float amount = static_cast<float>(state.range(1)) / 100.0f;
    cdv::Aggression stage;
    stage.prepare(kRate);
    stage.reset();
    stage.setVoicing(cdv::kPresets[0]);
    const auto ctx = makeContext(0, 0.0f, amount, 0.0f, channelsOf(state, 0));
    cdv::AttackEnvelopes attack;
    for (int i = 0; i < cdv::kSliceLength; ++i)
    {
        attack.fast[i] = cdv::splat(0.4f);
        attack.slow[i] = cdv::splat(0.2f);
    }
    runStage(
        state, ctx.numChannels, [&] { stage.controlTick(ctx, attack); },
        [&](const cdv::StageSlice& s) { stage.processSlice(s); });
}

void BM_LevelerCompressor(benchmark::State& state)
{
    cdv::LevelerCompressor stage;
    stage.prepare(kRate);
    stage.reset();
    auto ctx = makeContext(0, 0.0f, 0.0f, 1.0f, channelsOf(state, 0));
    ctx.sampleSmoothCoef = cdv::rampCoef(cdv::kGainSmoothSeconds, kRate);
    runStage(
        state, ctx.numChannels, [&] { stage.controlTick(ctx, 0.001f); },
        [&](const cdv::StageSlice& s) { stage.processSlice(s); });
}

void BM_StudioQualityAndWidth(benchmark::State& state)
{
    cdv::StudioQuality stage;
    cdv::StereoWidth width;
    stage.prepare(kRate);
    stage.reset();
    stage.setVoicing(cdv::kPresets[3]);
    width.prepare(kRate);
    width.reset();
    const auto ctx = makeContext(3, 1.0f, 0.0f, 0.0f, channelsOf(state, 0));
    runStage(
        state, ctx.numChannels,
        [&]
        {
            stage.controlTick(ctx, 0.0f, -18.0f, 1.0f);
            width.controlTick(ctx);
        },
        [&](const cdv::StageSlice& s)
        {
            stage.processSlice(s);
            width.processSlice(s);
        });
}

cdv::EngineParams dryChainParams(int voicing, float leveler)
{
    cdv::EngineParams p;
    p.preset = voicing;
    p.ns1 = 0.5f;
    p.quality = 0.6f;
    p.aggression = 0.75f;
    p.leveler = leveler;
    p.reverbOn = false;
    p.delayOn = false;
    return p;
}

// The whole dry chain, in blocks of 512; args: channels, voicing.
void BM_DryChain(benchmark::State& state)
{
    const int numChannels = channelsOf(state, 0);
    cdvbench::DenormalMode ftz(true);
    static cdv::GuitarEngine engine;
    engine.prepare(kRate, kBlock);
    const auto params = dryChainParams(static_cast<int>(state.range(1)), 0.7f);
    const auto left = cdvsig::whiteNoise(kBlock, 0.3f, 1u);
    const auto right = cdvsig::whiteNoise(kBlock, 0.3f, 2u);
    std::vector<float> l(left), r(right);
    cdv::EngineMeters meters;
    for (auto _ : state)
    {
        std::copy(left.begin(), left.end(), l.begin());
        std::copy(right.begin(), right.end(), r.begin());
        float* ptrs[2] = {l.data(), r.data()};
        engine.process(ptrs, numChannels, kBlock, params, meters);
        benchmark::DoNotOptimize(l.data());
    }
    cdvbench::setPerFrame(state, kBlock);
}

// The dry chain on the test phrase (voicing 0), with the gain-reduction meter's largest and
// mean reading over the blocks where the guitar plays.
void BM_DryChainPhrase(benchmark::State& state)
{
    cdvbench::DenormalMode ftz(true);
    static cdv::GuitarEngine engine;
    static const auto phrase = testPhrase();
    const float leveler = static_cast<float>(state.range(0)) / 100.0f;
    const auto params = dryChainParams(0, leveler);
    std::vector<float> l(phrase.size()), r(phrase.size());
    double largest = 0.0, sum = 0.0;
    int counted = 0;
    for (auto _ : state)
    {
        engine.prepare(kRate, kBlock);
        std::copy(phrase.begin(), phrase.end(), l.begin());
        std::copy(phrase.begin(), phrase.end(), r.begin());
        largest = sum = 0.0;
        counted = 0;
        cdv::EngineMeters meters;
        for (size_t pos = 0; pos < l.size(); pos += kBlock)
        {
            const int n = static_cast<int>(std::min<size_t>(kBlock, l.size() - pos));
            float* ptrs[2] = {l.data() + pos, r.data() + pos};
            engine.process(ptrs, 2, n, params, meters);
            if (meters.inputLevelDb > -50.0f)
            {
                largest = std::max(largest, static_cast<double>(meters.gainReductionDb));
                sum += meters.gainReductionDb;
                ++counted;
            }
        }
        benchmark::DoNotOptimize(l.data());
    }
    cdvbench::setPerFrame(state, static_cast<int>(phrase.size()));
    state.counters["gr_max_db"] = largest;
    state.counters["gr_mean_db"] = counted > 0 ? sum / counted : 0.0;
}

} // namespace

BENCHMARK(BM_SwellGlideModulation)
    ->ArgsProduct({{1, 2}, {0, 5, 6}})
    ->ArgNames({"channels", "voicing"});
BENCHMARK(BM_Aggression)->ArgsProduct({{1, 2}, {0, 100, -100}})->ArgNames({"channels", "amount"});
BENCHMARK(BM_LevelerCompressor)->Arg(1)->Arg(2)->ArgNames({"channels"});
BENCHMARK(BM_StudioQualityAndWidth)->Arg(1)->Arg(2)->ArgNames({"channels"});
BENCHMARK(BM_DryChain)->ArgsProduct({{1, 2}, {0, 5, 10}})->ArgNames({"channels", "voicing"});
BENCHMARK(BM_DryChainPhrase)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond);
