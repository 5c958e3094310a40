/*
 * Turns the command's inputs into one batch render. findBatchInputs expands each argument into
 * files, taking a folder's audio files in natural name order, or one entry carrying a problem when
 * the folder has none. planTasks gives each usable input its output path and format, and stops the
 * whole batch at the first clash or refused output, before anything is rendered. runBatch checks
 * settings and makes the folder first, reports problem inputs, runs the tasks and merges the exit
 * codes. printSummary then lists each written file with its loudness.
 */
#include "Batch.h"

#include "OutputNames.h"
#include "RenderJob.h"
#include "RenderReport.h"
#include "RenderTask.h"

#include <algorithm>
#include <iostream>
#include <map>

namespace cdvrender
{
namespace
{

// Decides by the extension alone, without opening the file, so a misnamed file is taken in here
// and can only fail when it is read.
bool isAudioFileName(const juce::File& file)
{
    return file.hasFileExtension(".wav;.wave;.aif;.aiff;.flac");
}

// The output of each input, refused when two inputs would write the same file or when an
// output may not be written.
std::variant<std::vector<RenderTask>, Failure> planTasks(const std::vector<BatchInput>& inputs,
                                                         const juce::File& folder,
                                                         const std::string& voicing,
                                                         const RenderOptions& options)
{
    std::vector<RenderTask> tasks;
    std::map<juce::String, juce::File> written; // output name -> the input writing it
    for (const auto& input : inputs)
    {
        // Inputs that carry a problem get no task; runBatch reports them on its own, so tasks can
        // be shorter than inputs.
        if (!input.problem.empty())
            continue;
        RenderTask task;
        task.label = input.file.getFileName().toStdString();
        task.input = input.file;
        // The name is built from --name with the input's base name and the voicing, and is always
        // a child of the output folder.
        task.output = folder.getChildFile(juce::String::fromUTF8(
            expandNamePattern(options.namePattern,
                              input.file.getFileNameWithoutExtension().toStdString(), voicing)
                .c_str()));
        auto format = outputFormatFor(task.output, options.bits);
        if (auto* failure = std::get_if<Failure>(&format))
            return *failure;
        task.format = std::get<OutputFormat>(format);
        // The full output path is the key, so any two inputs that expand to the same name clash.
        // For example, a/take.wav and b/take.flac both give take.wav under {name}.wav, and a
        // pattern without {name} makes every second input clash.
        const auto key = task.output.getFullPathName();
        if (const auto other = written.find(key); other != written.end())
            return Failure{exitUsage,
                           pathOf(other->second) + " and " + pathOf(input.file) +
                               " would both be written to " + pathOf(task.output) +
                               "; put {name} in --name so that each input has its own output"};
        // Recorded before checkOutputPath, but a refusal there ends planning anyway, so the order
        // does not change the result.
        written[key] = input.file;
        // Checking here, at planning time, means one refused output (same as its input, a folder,
        // or existing without --force) stops the whole batch before any file is rendered.
        if (auto failure = checkOutputPath(task.output, input.file, options.force, "output"))
            return *failure;
        tasks.push_back(std::move(task));
    }
    return tasks;
}

void printSummary(const std::vector<RenderTask>& tasks, const std::vector<TaskOutcome>& outcomes,
                  const std::vector<BatchInput>& inputs, const juce::File& folder,
                  const std::string& voicing)
{
    // Counts only tasks without a failure; a task's analysis is read only for those.
    size_t written = 0;
    std::cout << "Rendered with \"" << voicing << "\" into " << pathOf(folder) << "\n";
    for (size_t i = 0; i < tasks.size(); ++i)
    {
        if (outcomes[i].failure)
            continue;
        ++written;
        const auto figures = outcomes[i].analysis->figures();
        std::cout << "  " << tasks[i].label << "  ->  " << tasks[i].output.getFileName() << "   "
                  << loudnessSummary(figures) << "\n";
    }
    // inputs.size() includes problem entries, such as an empty folder counted as one input, and
    // tasks never outnumber inputs. So failed covers both kinds: with 5 inputs, 1 empty folder and
    // 1 failed render, it reads 3 of 5 written, 2 failed.
    const size_t failed = inputs.size() - written;
    std::cout << written << " of " << inputs.size() << " inputs written"
              << (failed > 0 ? ", " + std::to_string(failed) + " failed (see above)" : "") << "\n";
}

} // namespace

std::vector<BatchInput> findBatchInputs(const std::vector<std::string>& arguments)
{
    std::vector<BatchInput> inputs;
    for (const auto& argument : arguments)
    {
        // A non-folder is passed on as given with no problem set, even if it does not exist;
        // reading it is left to the render.
        const juce::File given = fileFromArgument(argument);
        if (!given.isDirectory())
        {
            inputs.push_back({given, {}});
            continue;
        }
        std::vector<juce::File> found;
        for (const auto& entry :
             juce::RangedDirectoryIterator(given, false, "*", juce::File::findFiles))
            if (!entry.isHidden() && isAudioFileName(entry.getFile()))
                found.push_back(entry.getFile());
        // Natural order puts take2 before take10, where plain string order would not.
        std::sort(found.begin(), found.end(),
                  [](const juce::File& a, const juce::File& b)
                  { return a.getFileName().compareNatural(b.getFileName()) < 0; });
        // An empty folder still yields one entry, so it is reported and counted as a failed input
        // rather than silently ignored.
        if (found.empty())
            inputs.push_back({given, "the folder holds no WAV, AIFF or FLAC files"});
        for (const auto& file : found)
            inputs.push_back({file, {}});
    }
    return inputs;
}

int runBatch(const RenderOptions& options)
{
    // checkSettings yields the voicing name used in output names and the summary, or a failure
    // that ends the run before anything is written.
    const auto checked = checkSettings(options);
    if (auto* failure = std::get_if<Failure>(&checked))
        return reportFailure(*failure);
    const auto& voicing = std::get<std::string>(checked);

    const juce::File folder = fileFromArgument(options.outDir);
    // The folder is made before planning, so checkOutputPath runs against a folder that exists.
    if (auto failure = makeOutputFolder(folder, "--out-dir"))
        return reportFailure(*failure);

    const auto inputs = findBatchInputs(options.inputs);
    auto planned = planTasks(inputs, folder, voicing, options);
    if (auto* failure = std::get_if<Failure>(&planned))
        return reportFailure(*failure);
    const auto& tasks = std::get<std::vector<RenderTask>>(planned);

    // Problem inputs are reported before any render starts, and each one sets the input-unreadable
    // code.
    int exitCode = exitOk;
    for (const auto& input : inputs)
        if (!input.problem.empty())
        {
            reportFailure({exitInputUnreadable, pathOf(input.file) + ": " + input.problem});
            exitCode = exitInputUnreadable;
        }

    const auto outcomes = runRenderTasks(tasks, options);
    // reportFailures runs in every case, so each task failure is printed. Its count replaces the
    // exit code only when no input was unreadable, so an unreadable input's code wins.
    if (const int failed = reportFailures(tasks, outcomes, options.quiet); exitCode == exitOk)
        exitCode = failed;

    if (!options.quiet)
        printSummary(tasks, outcomes, inputs, folder, voicing);
    return exitCode;
}

} // namespace cdvrender
