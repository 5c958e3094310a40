// Wall time of a twelve-voicing comparison of one take on one worker and on two, side by side.
#include "Compare.h"
#include "DemoPhrase.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double kTakeSeconds = 10.0;

// A mono DI take of the demo phrase's first seconds, written once for every run.
const juce::File& takeFile()
{
    static const juce::TemporaryFile file(".wav");
    static const bool written = []
    {
        const auto phrase = cdvrender::generateDemoPhrase(cdvrender::kDemoSampleRate);
        const int n = static_cast<int>(kTakeSeconds * cdvrender::kDemoSampleRate);
        juce::AudioBuffer<float> take(1, n);
        take.copyFrom(0, 0, phrase.data(), n);
        auto stream = std::make_unique<juce::FileOutputStream>(file.getFile());
        std::unique_ptr<juce::AudioFormatWriter> writer(juce::WavAudioFormat().createWriterFor(
            stream.get(), cdvrender::kDemoSampleRate, 1, 24, {}, 0));
        stream.release();
        return writer->writeFromAudioSampleBuffer(take, 0, n);
    }();
    if (!written)
        throw std::runtime_error("cannot write the take");
    return file.getFile();
}

void BM_CompareTwelveVoicings(benchmark::State& state)
{
    const juce::TemporaryFile outDir;
    cdvrender::RenderOptions options;
    options.mode = cdvrender::RenderOptions::Mode::compare;
    options.input = takeFile().getFullPathName().toStdString();
    options.outDir = outDir.getFile().getFullPathName().toStdString();
    options.jobs = static_cast<int>(state.range(0));
    options.force = true;
    options.quiet = true;
    for (auto _ : state)
        if (cdvrender::runCompare(options) != 0)
            state.SkipWithError("the comparison failed");
    outDir.getFile().deleteRecursively();
    state.counters["take_s"] = kTakeSeconds;
}
BENCHMARK(BM_CompareTwelveVoicings)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
} // namespace

int main(int argc, char** argv)
{
    // The processor's parameter tree and the sheet's fonts want the framework running.
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
