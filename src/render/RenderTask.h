#pragma once

#include "SettingLabel.h"

#include "AudioFiles.h"
#include "BatchProgress.h"
#include "CommandLine.h"
#include "RenderAnalysis.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cdvrender
{

// One render: an input, the settings that make it differ from the command line's, and the
// files it writes. A single render, a batch item, a comparison entry and a demo voicing are
// each one; a worker runs it on a processor of its own.
struct RenderTask
{
    std::string label; // names it in progress lines and messages

    juce::File input;                                      // the audio file to render, or
    const juce::AudioBuffer<float>* inputBuffer = nullptr; // audio made in memory
    double inputBufferRate = 48000.0;
    std::string inputDescription; // how the plot names the input; the file name by default

    std::vector<ParameterSetting> overrides; // applied after the command line's settings
    std::optional<double> bpm;               // replaces --bpm when set

    juce::File output; // the rendered audio, or none (analysis only)
    OutputFormat format = OutputFormat::wav;
    juce::File matched; // a copy of the output at the input's integrated loudness, or none
    juce::File plot;    // the render's plot, or none
    juce::File state;   // the plug-in state the render ran with, or none
};

// What became of a task.
struct TaskOutcome
{
    std::optional<Failure> failure;
    std::unique_ptr<RenderAnalysis> analysis;
    std::string voicing;
    bool bypassed = false;
    float ns1Percent = 0.0f; // the NS1 amount it ran at
    std::vector<SettingLabel> settings;
    std::optional<double> matchGainDb; // set when a matched copy was written
    std::vector<std::string> notes;
};

// Renders one task with a fresh processor: the command line's settings, then the task's own,
// the input through the processor, then the staged outputs put in place (audio, matched copy,
// plot, state). Nothing of a failed task's outputs is left but files that were completed.
TaskOutcome runRenderTask(const RenderTask& task, const RenderOptions& options,
                          const std::function<void(double)>& progress);

// Runs the tasks on `jobs` workers, one processor each, reporting to `progress`; the outcomes
// are in the tasks' order. A task that fails does not stop the others.
std::vector<TaskOutcome> runRenderTasks(const std::vector<RenderTask>& tasks,
                                        const RenderOptions& options, int jobs,
                                        BatchProgress& progress);

// The same with progress on stderr (unless quiet), each task named by its label.
std::vector<TaskOutcome> runRenderTasks(const std::vector<RenderTask>& tasks,
                                        const RenderOptions& options);

// Prints every failed task's error and each different note (the notes unless quiet); returns the
// exit code of the first failed task in the tasks' order, or 0 when all were written.
int reportFailures(const std::vector<RenderTask>& tasks, const std::vector<TaskOutcome>& outcomes,
                   bool quiet);

// The number of workers the options ask for: --jobs, else one per core.
int jobsFor(const RenderOptions& options);

} // namespace cdvrender
