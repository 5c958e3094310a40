/*
 * Runs render tasks. Each task builds a processor of its own, applies the command line's settings
 * and then the task's overrides, and feeds its input (a file or an in-memory buffer) through the
 * processor. Every output is staged beside its target and moved into place afterwards. Failures
 * travel back as values: renderTask stops at the first one and runRenderTask stores it in the
 * outcome, so a failed task's outcome holds whatever was filled before it. runRenderTasks spreads
 * the tasks over a worker pool, and each worker writes only its own slot of the outcomes and
 * reports progress by index. reportFailures then gathers the notes and errors in task order and
 * chooses the exit code.
 */
#include "RenderTask.h"

#include "MatchedCopy.h"
#include "OfflineRender.h"
#include "ParameterAssignment.h"
#include "ProgressReporter.h"
#include "RenderJob.h"
#include "RenderReport.h"
#include "StagedFile.h"
#include "WorkerPool.h"
#include "plot/RenderPlot.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <mutex>

namespace cdvrender
{
namespace
{

// The framework's fonts and glyph caches are shared by every image; workers take turns to
// draw, while their renders still run side by side.
std::mutex& drawingMutex()
{
    // A function-local static is constructed once, and its initialisation is thread-safe in C++11,
    // so every worker locks the same mutex.
    static std::mutex mutex;
    return mutex;
}

// The plot goes into the staged temporary file; the target is replaced only when the caller
// commits it. The title and the bypass flag are read from the processor after the render, so they
// show what it actually ran with.
MaybeFailure stagePlot(CindervaleAudioProcessor& processor, const RenderTask& task,
                       const RenderAnalysis& analysis, const std::optional<double>& bpm,
                       StagedFile& staged)
{
    PlotCaption caption;
    caption.title = voicingName(processor);
    caption.bypassed = isBypassed(processor);
    // An empty inputDescription falls back to the input file's name.
    caption.subtitle =
        plotSubtitle(task.inputDescription.empty() ? task.input.getFileName().toStdString()
                                                   : task.inputDescription,
                     task.output.getFileName().toStdString(), analysis);
    caption.settings = settingLabels(processor, bpm);
    juce::MemoryBlock png;
    {
        // Only the drawing and the encoding are serialised; the lock is released before the file
        // write, so disk I/O does not hold up the other workers.
        const std::lock_guard<std::mutex> lock(drawingMutex());
        png = encodePng(drawRenderPlot(analysis, caption));
    }
    return staged.writeAll(png.getData(), png.getSize());
}

// The render brought to the take's loudness, as a meter reading the two files measures them.
MaybeFailure writeMatchedCopy(const RenderTask& task, const RenderAnalysis& analysis, int bits,
                              TaskOutcome& outcome)
{
    const auto figures = analysis.figures();
    double gainDb = 0.0;
    // There is an estimate only when the two loudnesses can be matched; without one (a silent
    // render) the copy is written at 0 dB gain.
    if (const auto estimate = matchGainDb(figures.inputLoudness, figures.outputLoudness))
    {
        // The refinement reads task.output, so it needs the committed render; renderTask calls
        // this only after the audio commit.
        auto refined =
            refineMatchGain(task.output, figures.inputLoudness.integratedLufs, *estimate);
        if (auto* failure = std::get_if<Failure>(&refined))
            return *failure;
        gainDb = std::get<double>(refined);
        // Set only when a gain was derived; a silent render still gets a copy but leaves
        // matchGainDb empty.
        outcome.matchGainDb = gainDb;
    }
    else
        outcome.notes.push_back(task.label + ": silent, so there is no loudness to match; the "
                                             "matched copy is the render as it is");
    if (auto failure = writeGainedCopy(task.output, task.matched, gainDb, task.format, bits))
        return failure;
    // Only 32-bit WAV is treated as keeping samples above full scale. For example, a true peak of
    // -1.2 dBTP plus a gain of +3.0 dB gives +1.8 > 0, so a 24-bit copy gets the clipping note.
    const bool storesOverFullScale = bits == 32 && task.format == OutputFormat::wav;
    if (!storesOverFullScale && figures.outputLoudness.truePeakDb + gainDb > 0.0)
        outcome.notes.push_back(task.label + ": the matched copy peaks above full scale and was "
                                             "clipped in the file; write 32-bit float "
                                             "(--bits 32) to keep its peaks");
    return std::nullopt;
}

// The task's work up to its outcome; a failure ends it where it happens.
MaybeFailure renderTask(const RenderTask& task, const RenderOptions& options,
                        const std::function<void(double)>& progress, TaskOutcome& outcome)
{
    // A fresh processor per task, so no state carries over between tasks. The overrides come after
    // the command line's settings, so they win.
    CindervaleAudioProcessor processor;
    if (auto failure = applySettings(processor, options))
        return failure;
    for (const auto& setting : task.overrides)
        if (auto failure = applySetting(processor, setting))
            return failure;

    // Declared at function scope so the reader stays alive while source, which is built from it,
    // is used by the render below.
    std::unique_ptr<juce::AudioFormatReader> reader;
    AudioSource source;
    if (task.inputBuffer != nullptr)
        source = sourceFromBuffer(*task.inputBuffer, task.inputBufferRate);
    else
    {
        auto opened = openInputAudio(task.input);
        if (auto* failure = std::get_if<Failure>(&opened))
            return *failure;
        reader = std::move(std::get<std::unique_ptr<juce::AudioFormatReader>>(opened));
        source = sourceFromReader(*reader);
    }

    // A copy, so a task's own tempo replaces --bpm for this task only; the shared options stay
    // unchanged for the other workers.
    RenderOptions taskOptions = options;
    if (task.bpm)
        taskOptions.bpm = task.bpm;
    // May add notes to the outcome about the settings it chose.
    auto chosen = renderSettingsFor(taskOptions, source.numChannels, outcome.notes);
    if (auto* failure = std::get_if<Failure>(&chosen))
        return *failure;
    const auto& settings = std::get<RenderSettings>(chosen);

    std::unique_ptr<StagedAudioWriter> audio;
    // An empty File means analysis only: no writer is created, and the render gets a null writer.
    if (task.output != juce::File())
    {
        // The writer is created before the render, at the source's sample rate and the chosen
        // output channel count; the render writes into it through writer().
        auto created = StagedAudioWriter::create(task.output, task.format, options.bits,
                                                 source.sampleRate, settings.outputChannels);
        if (auto* failure = std::get_if<Failure>(&created))
            return *failure;
        audio = std::move(std::get<std::unique_ptr<StagedAudioWriter>>(created));
    }

    auto rendered = renderThroughProcessor(processor, source, settings,
                                           audio ? &audio->writer() : nullptr, progress);
    if (auto* failure = std::get_if<Failure>(&rendered))
        return *failure;
    // The outcome owns the analysis, so the reference below stays valid for as long as the outcome
    // does.
    outcome.analysis = std::move(std::get<std::unique_ptr<RenderAnalysis>>(rendered));
    const RenderAnalysis& analysis = *outcome.analysis;
    outcome.voicing = voicingName(processor);
    outcome.bypassed = isBypassed(processor);
    outcome.ns1Percent = processor.apvts.getRawParameterValue(cdv::ids::ns1)->load();
    outcome.settings = settingLabels(processor, taskOptions.bpm);

    // The plot and the state are staged before the audio is committed, so a failure while drawing
    // or saving them leaves the audio target untouched.
    std::unique_ptr<StagedFile> plot;
    if (task.plot != juce::File())
    {
        plot = std::make_unique<StagedFile>(task.plot);
        if (auto failure = stagePlot(processor, task, analysis, taskOptions.bpm, *plot))
            return failure;
    }

    std::unique_ptr<StagedFile> state;
    if (task.state != juce::File())
    {
        state = std::make_unique<StagedFile>(task.state);
        if (auto failure = stageState(processor, *state))
            return failure;
    }

    if (audio)
    {
        // The audio must be in place before writeMatchedCopy, which measures task.output.
        if (auto failure = audio->commit(analysis.outputSamples))
            return failure;
        noteClipping(analysis, task.format, options.bits, task.label, outcome.voicing,
                     outcome.notes);
        if (task.matched != juce::File())
            if (auto failure = writeMatchedCopy(task, analysis, options.bits, outcome))
                return failure;
    }

    // These are committed last. If the matched copy fails, returning destroys their StagedFiles
    // and discards the temporaries, while the committed audio stays.
    for (auto* staged : {plot.get(), state.get()})
        if (staged != nullptr)
            if (auto failure = staged->commit())
                return failure;
    return std::nullopt;
}

} // namespace

std::vector<TaskOutcome> runRenderTasks(const std::vector<RenderTask>& tasks,
                                        const RenderOptions& options)
{
    // The labels are in task order, so progress index i names tasks[i].
    std::vector<std::string> labels;
    for (const auto& task : tasks)
        labels.push_back(task.label);
    BatchProgress progress(labels, !options.quiet, ProgressReporter::stderrIsTerminal());
    return runRenderTasks(tasks, options, jobsFor(options), progress);
}

// Notes are deduplicated by exact text, in order of first appearance, and printed after all the
// errors. The exit code comes from the first failed task: if tasks 2 and 4 fail with codes 3 and
// 5, the result is 3.
int reportFailures(const std::vector<RenderTask>& tasks, const std::vector<TaskOutcome>& outcomes,
                   bool quiet)
{
    int exitCode = exitOk;
    std::vector<std::string> notes; // each once: every render of a run says the general ones
    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        for (const auto& note : outcomes[i].notes)
            if (std::find(notes.begin(), notes.end(), note) == notes.end())
                notes.push_back(note);
        if (const auto& failure = outcomes[i].failure)
        {
            reportFailure({failure->exitCode, tasks[i].label + ": " + failure->message});
            if (exitCode == exitOk)
                exitCode = failure->exitCode;
        }
    }
    printNotes(notes, quiet);
    return exitCode;
}

int jobsFor(const RenderOptions& options)
{
    // machineCores() is evaluated even when --jobs is given, because value_or takes its argument
    // eagerly.
    return options.jobs.value_or(machineCores());
}

// renderTask fills the outcome as it goes, so a failed outcome keeps the fields set before the
// failure.
TaskOutcome runRenderTask(const RenderTask& task, const RenderOptions& options,
                          const std::function<void(double)>& progress)
{
    TaskOutcome outcome;
    outcome.failure = renderTask(task, options, progress, outcome);
    return outcome;
}

std::vector<TaskOutcome> runRenderTasks(const std::vector<RenderTask>& tasks,
                                        const RenderOptions& options, int jobs,
                                        BatchProgress& progress)
{
    // Sized up front, so each worker writes only outcomes[i] for its own index and the vector
    // never reallocates while the workers run.
    std::vector<TaskOutcome> outcomes(tasks.size());
    runOnWorkers(static_cast<int>(tasks.size()), jobs,
                 [&](int index)
                 {
                     const auto i = static_cast<size_t>(index);
                     progress.started(index);
                     outcomes[i] = runRenderTask(tasks[i], options,
                                                 [&progress, index](double fraction)
                                                 { progress.update(index, fraction); });
                     // An empty message tells the progress that the task succeeded.
                     progress.finished(index, outcomes[i].failure ? outcomes[i].failure->message
                                                                  : std::string());
                 });
    return outcomes;
}

} // namespace cdvrender
