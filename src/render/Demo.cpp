/*
 * Builds the demo phrase and writes it as a dry 24-bit mono WAV. It then renders the phrase from
 * memory through each voicing into a stereo WAV and a PNG per voicing, and prints an input line
 * and one row per voicing. Every task points at the single phrase buffer, which therefore has to
 * live until runRenderTasks returns. The renders run on a fresh RenderOptions, so a preset, --set
 * values or other render options from the command line do not reach them.
 */
#include "Demo.h"

#include "AudioFiles.h"
#include "DemoPhrase.h"
#include "OutputNames.h"
#include "RenderJob.h"
#include "RenderReport.h"
#include "RenderTask.h"
#include "VoicingSettings.h"
#include "engine/Voicings.h"
#include "plot/LevelTrace.h"

#include <iostream>

namespace cdvrender
{
namespace
{

const char* const kDryFileName = "demo-di-input.wav";

// Writes through StagedAudioWriter and commits with the sample count only after the whole buffer
// was written. A failed write returns before the commit.
MaybeFailure writeDryPhrase(const juce::AudioBuffer<float>& phrase, const juce::File& file)
{
    auto created = StagedAudioWriter::create(file, OutputFormat::wav, 24, kDemoSampleRate, 1);
    if (auto* failure = std::get_if<Failure>(&created))
        return *failure;
    auto& writer = *std::get<std::unique_ptr<StagedAudioWriter>>(created);
    if (!writer.writer().writeFromAudioSampleBuffer(phrase, 0, phrase.getNumSamples()))
        return Failure{exitFailed, "could not write " + file.getFullPathName().toStdString()};
    return writer.commit(phrase.getNumSamples());
}

} // namespace

int runDemo(const RenderOptions& options)
{
    const juce::File folder = fileFromArgument(options.demoDir);
    if (auto failure = makeOutputFolder(folder, "--demo"))
        return reportFailure(*failure);

    // The generated samples are copied into a one-channel buffer that serves both the dry file and
    // every render.
    const auto samples = generateDemoPhrase(kDemoSampleRate);
    juce::AudioBuffer<float> phrase(1, static_cast<int>(samples.size()));
    phrase.copyFrom(0, 0, samples.data(), static_cast<int>(samples.size()));
    // The dry file is written before any render, so a folder that cannot take it stops the run
    // early.
    if (auto failure = writeDryPhrase(phrase, folder.getChildFile(kDryFileName)))
        return reportFailure(*failure);

    // The demo plays its own settings (each voicing with its AUTO clean-up, the rest at the
    // defaults) into 24-bit stereo files; of the command line it takes the block size, the
    // workers and --quiet.
    RenderOptions demoOptions;
    demoOptions.blockSize = options.blockSize;
    demoOptions.jobs = options.jobs;
    demoOptions.quiet = options.quiet;
    demoOptions.bits = 24;
    demoOptions.outputChannels = 2;

    std::vector<RenderTask> tasks;
    for (int voicing = 0; voicing < cdv::kNumPresetNames; ++voicing)
    {
        const std::string stem = voicingFileStem(voicing, cdv::kPresetNames[voicing]);
        RenderTask task;
        task.label = stem;
        // The task holds a pointer to phrase, which stays alive in this scope until every render
        // has ended.
        task.inputBuffer = &phrase;
        task.inputBufferRate = kDemoSampleRate;
        task.inputDescription = "built-in demo phrase";
        task.overrides = voicingSettings(voicing);
        task.bpm = kDemoBpm;
        task.output = folder.getChildFile(stem + ".wav");
        task.plot = folder.getChildFile(stem + ".png");
        tasks.push_back(std::move(task));
    }

    if (!options.quiet)
        std::cout << "Cindervale demo: a "
                  << juce::String(static_cast<double>(samples.size()) / kDemoSampleRate, 1)
                  << " s DI guitar phrase at " << static_cast<int>(kDemoSampleRate) << " Hz and "
                  << kDemoBpm << " BPM, through all twelve voicings\n"
                  << "(NS1 at each voicing's AUTO-TARGET amount, other controls at their defaults;"
                  << " mono in, stereo out)\n\n"
                  << std::flush;

    const auto outcomes = runRenderTasks(tasks, demoOptions);

    // Any nonzero result ends the run and becomes the exit code; the table is printed only when
    // every render succeeded.
    if (const int failed = reportFailures(tasks, outcomes, options.quiet))
        return failed;
    if (options.quiet)
        return exitOk;

    // The input is one phrase for every voicing, so it is measured once, over the phrase
    // itself: each render's own input figures would count its tail, whose length differs per
    // voicing, as input silence.
    LevelTrace dry(kDemoSampleRate);
    const float* dryChannels[] = {phrase.getReadPointer(0)};
    dry.add(dryChannels, 1, phrase.getNumSamples());
    std::cout << demoInputLine(dry.totalRmsDb(), dry.totalPeakDb()) << demoTableHeader();
    for (size_t voicing = 0; voicing < outcomes.size(); ++voicing)
        std::cout << demoTableRow(static_cast<int>(voicing), cdv::kPresetNames[voicing],
                                  outcomes[voicing].ns1Percent,
                                  outcomes[voicing].analysis->figures());
    std::cout << "\nOutput levels over the whole render, tail included; meter figures over "
                 "the blocks that carry the phrase.\n"
              << "Wrote " << kDryFileName << " (the dry phrase) and a WAV and a PNG per voicing to "
              << folder.getFullPathName() << "\n";
    return exitOk;
}

} // namespace cdvrender
