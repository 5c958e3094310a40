/*
 * Runs a single command-line render. A fresh processor takes the saved state, the preset, each
 * setting and bypass in that order. Then every output path is checked, the output format is
 * resolved, and either only the state is written or one RenderTask runs with progress on stderr.
 * Failures travel as Failure values and become an error line and an exit code in reportFailure.
 * checkSettings, renderSettingsFor and noteClipping serve runs of many renders: they try settings
 * on a scratch processor and turn options and measurements into settings and notes.
 */
#include "RenderJob.h"

#include "AudioFiles.h"
#include "OfflineRender.h"
#include "ParameterAssignment.h"
#include "ProgressReporter.h"
#include "RenderReport.h"
#include "RenderTask.h"
#include "SavedSettings.h"
#include "StagedFile.h"
#include "engine/Tempo.h"
#include "plot/RenderPlot.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <cstdio>
#include <iostream>

namespace cdvrender
{
namespace
{

// Accepts either a stored state blob or bare parameter values. A blob must parse as XML whose root
// tag matches the type of the processor's parameter tree. Values are checked against their ranges
// one at a time as they are set, so a bad value stops the loop with the earlier ones already
// applied.
MaybeFailure loadState(CindervaleAudioProcessor& processor, const juce::File& file)
{
    auto read = readSavedSettings(file);
    if (auto* failure = std::get_if<Failure>(&read))
        return *failure;
    const auto& saved = std::get<SavedSettings>(read);

    // A non-empty blob takes precedence: it is applied and the function returns without looking at
    // the values.
    if (saved.blob.getSize() > 0)
    {
        // The processor ignores a blob it cannot use; say so instead of rendering with
        // defaults.
        const auto xml = juce::AudioProcessor::getXmlFromBinary(
            saved.blob.getData(), static_cast<int>(saved.blob.getSize()));
        // Tag names are compared without regard to case. A blob that is not XML, or that belongs
        // to another tree, fails with exitInputUnreadable and names the kind the reader reported.
        if (xml == nullptr ||
            !xml->getTagName().equalsIgnoreCase(processor.apvts.state.getType().toString()))
            return Failure{exitInputUnreadable,
                           pathOf(file) + " is not a Cindervale state (it is " + saved.kind +
                               "; save one with --save-state or from the plug-in in a host)"};
        processor.setStateInformation(saved.blob.getData(), static_cast<int>(saved.blob.getSize()));
        return std::nullopt;
    }

    // Parameter values alone (an LV2 preset without the plug-in's state): each within its
    // range, or the file is damaged.
    for (const auto& [id, value] : saved.values)
    {
        auto* parameter = processor.apvts.getParameter(id);
        const auto& range = parameter->getNormalisableRange();
        // The test is written as a negated in-range check, so a NaN value, which fails both
        // comparisons, is refused as well.
        if (!(value >= range.start && value <= range.end))
            return Failure{exitInputUnreadable, pathOf(file) + ": a damaged preset: " + id +
                                                    " is " + juce::String(value).toStdString() +
                                                    ", outside " +
                                                    juce::String(range.start).toStdString() +
                                                    " to " + juce::String(range.end).toStdString()};
        // Stored values are in the parameter's own units, so they are mapped to 0..1 first. For a
        // linear range of -24 to 24, the value 6 becomes 0.625.
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
    return std::nullopt;
}

// The files a job reads and writes; a default File for each one not asked for.
struct JobFiles
{
    juce::File input, output, plot, stateOut;
};

// An empty option means the file was not asked for and maps to the default File, which the rest of
// this code treats as absent.
juce::File optionalFile(const std::string& path)
{
    return path.empty() ? juce::File() : fileFromArgument(path);
}

JobFiles jobFiles(const RenderOptions& options)
{
    return {optionalFile(options.input), optionalFile(options.output), optionalFile(options.plot),
            optionalFile(options.stateOut)};
}

// Checks every output path before any work, so that a refusal costs nothing.
MaybeFailure checkOutputPaths(const JobFiles& files, const RenderOptions& options)
{
    // Each present output is checked against the input and the force flag, then against every
    // earlier present output. This compares the pairs (output, plot), (output, state) and (plot,
    // state) once each.
    const std::pair<juce::File, const char*> outputs[] = {
        {files.output, "output"}, {files.plot, "plot"}, {files.stateOut, "state"}};
    for (size_t i = 0; i < 3; ++i)
    {
        if (outputs[i].first == juce::File())
            continue;
        if (auto failure =
                checkOutputPath(outputs[i].first, files.input, options.force, outputs[i].second))
            return failure;
        for (size_t j = 0; j < i; ++j)
            if (outputs[j].first != juce::File() && isSameFile(outputs[i].first, outputs[j].first))
                return Failure{exitUsage, std::string("the ") + outputs[j].second + " and the " +
                                              outputs[i].second + " are the same file"};
    }
    // The extension check runs after the path checks, so a plot path that clashes with another
    // output reports the clash first.
    if (files.plot != juce::File() && !files.plot.hasFileExtension(".png"))
        return Failure{exitUsage, "--plot writes PNG; give a .png file name"};
    return std::nullopt;
}

// Settings only: writes the state and says so.
int writeStateOnly(CindervaleAudioProcessor& processor, const juce::File& stateOut, bool quiet)
{
    // The state is written to a staged file and put in place only by commit; a failure at either
    // step becomes the exit code.
    StagedFile staged(stateOut);
    if (auto failure = stageState(processor, staged))
        return reportFailure(*failure);
    if (auto failure = staged.commit())
        return reportFailure(*failure);
    if (!quiet)
        std::cout << "Wrote the state of \"" << voicingName(processor) << "\" to "
                  << pathOf(stateOut) << "\n";
    return exitOk;
}

// Builds the summary from the outcome's analysis, which runRenderJob reaches only after a task
// without failure. FLAC is always named as 24-bit FLAC, and WAV is named as 32-bit float only when
// bits is 32.
void printSummary(const JobFiles& files, const TaskOutcome& outcome,
                  const std::optional<OutputFormat>& format, const RenderOptions& options)
{
    const RenderAnalysis& analysis = *outcome.analysis;
    const auto figures = analysis.figures();
    std::cout << "Rendered " << pathOf(files.input);
    if (files.output != juce::File())
        std::cout << " -> " << pathOf(files.output);
    std::cout << "\n  " << static_cast<int>(analysis.sampleRate) << " Hz, "
              << channelWord(analysis.inputChannels) << " in, "
              << channelWord(analysis.outputChannels) << " out, " << lengthText(analysis)
              << ", block " << options.blockSize;
    if (format)
        std::cout << ", "
                  << (*format == OutputFormat::flac ? "24-bit FLAC"
                      : options.bits == 32          ? "32-bit float WAV"
                                                    : "24-bit WAV");
    std::cout << "\n  voicing \"" << outcome.voicing << "\""
              << (outcome.bypassed ? " (bypassed)" : "") << ":";
    std::string settingsText;
    // The first setting gets a leading space and the rest a comma, giving " A 1, B 2".
    for (const auto& setting : outcome.settings)
        settingsText += (settingsText.empty() ? " " : ", ") + setting.label + " " + setting.value;
    std::cout << settingsText << "\n" << figureLines(figures);
    if (files.plot != juce::File())
        std::cout << "  plot      " << pathOf(files.plot) << "\n";
    if (files.stateOut != juce::File())
        std::cout << "  state     " << pathOf(files.stateOut) << "\n";
}

} // namespace

// Works on a scratch processor, so nothing carries over to later renders. The voicing name
// reflects state, preset, settings and bypass together.
std::variant<std::string, Failure> checkSettings(const RenderOptions& options)
{
    CindervaleAudioProcessor processor;
    if (auto failure = applySettings(processor, options))
        return *failure;
    return voicingName(processor);
}

MaybeFailure makeOutputFolder(const juce::File& folder, const std::string& option)
{
    // A plain file at the path is refused with exitOutputRefused before any folder is created.
    if (folder.existsAsFile())
        return Failure{exitOutputRefused,
                       pathOf(folder) + " is a file; " + option + " wants a folder"};
    // The Result carries the system's reason for a failed create, and that reason goes into the
    // message as given.
    if (const auto made = folder.createDirectory(); made.failed())
        return Failure{exitFailed, "cannot create " + pathOf(folder) + ": " +
                                       made.getErrorMessage().toStdString()};
    return std::nullopt;
}

namespace
{
// A tempo as the notes print it: 120, 20, 96.5.
std::string bpmText(double bpm)
{
    char text[32];
    // %g drops trailing zeros, so 120.0 prints as 120 and 96.5 as 96.5.
    std::snprintf(text, sizeof text, "%g", bpm);
    return text;
}
} // namespace

std::variant<RenderSettings, Failure>
renderSettingsFor(const RenderOptions& options, int inputChannels, std::vector<std::string>& notes)
{
    RenderSettings settings;
    settings.blockSize = options.blockSize;
    settings.tailSeconds = options.tailSeconds;
    settings.bpm = options.bpm;
    // Block size, tail and tempo are copied unchanged; the output defaults to two channels when
    // --channels is absent.
    settings.outputChannels = options.outputChannels.value_or(2);
    // Only stereo to mono is refused here; a mono input is refused for neither one nor two output
    // channels.
    if (inputChannels == 2 && settings.outputChannels == 1)
        return Failure{exitUsage, "a stereo input renders only to stereo; drop --channels 1"};
    // A tempo outside the followed range is still passed on. It only adds a note, because the note
    // says the plug-in then runs at its fallback tempo.
    if (options.bpm && !cdv::followsTempo(*options.bpm))
        notes.push_back("the plug-in follows tempos from " + bpmText(cdv::kSlowestBpm) + " to " +
                        bpmText(cdv::kFastestBpm) + " BPM and runs at " +
                        bpmText(cdv::kFallbackBpm) + " otherwise");
    return settings;
}

// Clipped samples matter only in a file that stores no values over full scale. The note names
// the render (one of many, in a comparison or a batch) and its voicing.
void noteClipping(const RenderAnalysis& analysis, const std::optional<OutputFormat>& format,
                  int bits, const std::string& render, const std::string& voicing,
                  std::vector<std::string>& notes)
{
    // No note is added without a file, without clipped samples, or for a 32-bit WAV. The 32-bit
    // WAV is the one case here said to keep values over full scale; FLAC and 24-bit WAV clip them.
    if (!format || analysis.samplesOverFullScale == 0 ||
        (bits == 32 && *format == OutputFormat::wav))
        return;
    // The advice differs by format: a WAV only needs --bits 32, while FLAC needs a switch to WAV
    // as well.
    const std::string keep = *format == OutputFormat::wav
                                 ? "write 32-bit float (--bits 32), which keeps them"
                                 : "write a 32-bit float WAV (--bits 32), which keeps them";
    notes.push_back(render + " (" + voicing +
                    "): " + std::to_string(analysis.samplesOverFullScale) +
                    " output samples went over full scale and were clipped in the " +
                    (*format == OutputFormat::wav ? "24-bit" : "FLAC") + " file; " + keep +
                    ", or lower the output (--set output=-3)");
}

void printNotes(const std::vector<std::string>& notes, bool quiet)
{
    if (quiet)
        return;
    for (const auto& note : notes)
        std::cerr << "cindervale-render: note: " << note << "\n";
}

juce::File fileFromArgument(const std::string& path)
{
    // Relative paths resolve against the current working folder and absolute ones stand as given;
    // the bytes are read as UTF-8.
    return juce::File::getCurrentWorkingDirectory().getChildFile(
        juce::String::fromUTF8(path.c_str()));
}

int reportFailure(const Failure& failure)
{
    // std::endl flushes the stream, so the error line is out before the caller exits with the
    // returned code.
    std::cerr << "cindervale-render: error: " << failure.message << std::endl;
    return failure.exitCode;
}

// The order matters: the state loads first so that the preset, each --set and --bypass override
// it. A later --set for the same parameter replaces an earlier one. The first failure stops the
// chain, with the earlier steps already applied to the processor.
MaybeFailure applySettings(CindervaleAudioProcessor& processor, const RenderOptions& options)
{
    if (!options.stateIn.empty())
        if (auto failure = loadState(processor, fileFromArgument(options.stateIn)))
            return failure;
    if (options.preset)
        if (auto failure = applySetting(processor, {cdv::ids::preset, *options.preset}))
            return failure;
    for (const auto& setting : options.settings)
        if (auto failure = applySetting(processor, setting))
            return failure;
    if (options.bypass)
        if (auto failure = applySetting(processor, {cdv::ids::bypass, "On"}))
            return failure;
    return std::nullopt;
}

MaybeFailure stageState(CindervaleAudioProcessor& processor, StagedFile& staged)
{
    juce::MemoryBlock blob;
    // Serialises the processor's current state, whatever the settings made it, into a memory block
    // that is written whole; it is put in place only when the caller commits the staged file.
    processor.getStateInformation(blob);
    return staged.writeAll(blob.getData(), blob.getSize());
}

int runRenderJob(const RenderOptions& options)
{
    CindervaleAudioProcessor processor;
    // Settings are applied before the output paths are checked, so a bad setting refuses the run
    // before any file is examined.
    if (auto failure = applySettings(processor, options))
        return reportFailure(*failure);

    const JobFiles files = jobFiles(options);
    if (auto failure = checkOutputPaths(files, options))
        return reportFailure(*failure);

    // The format is resolved from the output name and bits before the input is read. It stays
    // empty when no output file was asked for.
    std::optional<OutputFormat> format;
    if (files.output != juce::File())
    {
        auto f = outputFormatFor(files.output, options.bits);
        if (auto* failure = std::get_if<Failure>(&f))
            return reportFailure(*failure);
        format = std::get<OutputFormat>(f);
    }

    // Without an input there is nothing to render, so only the state file is written.
    if (files.input == juce::File())
        return writeStateOnly(processor, files.stateOut, options.quiet);

    RenderTask task;
    task.label = files.input.getFileName().toStdString();
    task.input = files.input;
    task.output = files.output;
    // The task always carries a format, WAV when no output was asked for. The summary uses the
    // optional format instead, so in that case it names no format.
    task.format = format.value_or(OutputFormat::wav);
    task.plot = files.plot;
    task.state = files.stateOut;
    // Nothing is shown under --quiet, and the bar is drawn in place only when stderr is a
    // terminal.
    ProgressReporter progress("rendering " + task.label, !options.quiet,
                              ProgressReporter::stderrIsTerminal());
    // The lambda forwards each fraction from the task to the reporter, which it holds by
    // reference; the reporter is local here and outlives the call.
    const TaskOutcome outcome = runRenderTask(task, options, [&](double f) { progress.update(f); });
    if (outcome.failure)
        return reportFailure(*outcome.failure);

    // Notes print before the summary and both are skipped under --quiet. Errors are reported above
    // regardless of --quiet.
    printNotes(outcome.notes, options.quiet);
    if (!options.quiet)
        printSummary(files, outcome, format, options);
    return exitOk;
}

} // namespace cdvrender
