/*
 * Renders one take through each voicing into a folder, writing a render and a loudness-matched
 * copy per voicing and one PNG comparison sheet, then prints a table of figures. runCompare checks
 * that the input opens and the settings resolve, creates the folder and refuses any clashing
 * output before a single render starts, so a run that would fail leaves no half-made set behind.
 * voicingTasks builds the tasks in voicing order, runRenderTasks runs them, and writeSheet and the
 * printed table read the outcomes by position, taking each voicing's name from kPresetNames at the
 * same index.
 */
#include "Compare.h"

#include "OutputNames.h"
#include "RenderJob.h"
#include "RenderReport.h"
#include "RenderTask.h"
#include "StagedFile.h"
#include "VoicingSettings.h"
#include "engine/Voicings.h"
#include "plot/ComparisonSheet.h"
#include "plot/RenderPlot.h"
#include "processor/ParameterIds.h"

#include <iostream>

namespace cdvrender
{
namespace
{

// True when any --set names NS1. voicingTasks then keeps the command line's value instead of each
// voicing's own, and writeSheet lists NS1 in the caption, because every render then shares it.
bool setsNs1(const RenderOptions& options)
{
    for (const auto& setting : options.settings)
        if (setting.id == cdv::ids::ns1)
            return true;
    return false;
}

// One task per voicing: the render and its matched copy, named after the take.
std::vector<RenderTask> voicingTasks(const RenderOptions& options, const juce::File& input,
                                     const juce::File& folder)
{
    // The take names every file: input riff.wav gives riff-STEM.wav and riff-STEM-matched.wav,
    // where STEM is the voicing's file stem.
    const std::string take = input.getFileNameWithoutExtension().toStdString();
    const bool ownNs1 = setsNs1(options);
    std::vector<RenderTask> tasks;
    for (int voicing = 0; voicing < cdv::kNumPresetNames; ++voicing)
    {
        const std::string stem = take + "-" + voicingFileStem(voicing, cdv::kPresetNames[voicing]);
        RenderTask task;
        task.label = voicingFileStem(voicing, cdv::kPresetNames[voicing]);
        task.input = input;
        // NS1 follows each voicing's AUTO amount unless the command line sets it.
        for (auto& setting : voicingSettings(voicing))
            if (setting.id != cdv::ids::ns1 || !ownNs1)
                task.overrides.push_back(std::move(setting));
        // Each task asks for bypass Off, so every render goes through its voicing.
        task.overrides.push_back({cdv::ids::bypass, "Off"});
        task.output = folder.getChildFile(stem + ".wav");
        task.matched = folder.getChildFile(stem + "-matched.wav");
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// Checks every render, every matched copy and the sheet before anything is rendered. The first
// refusal is returned, so a clash is reported without costing a single render.
MaybeFailure checkOutputs(const std::vector<RenderTask>& tasks, const juce::File& sheet,
                          const juce::File& input, bool force)
{
    for (const auto& task : tasks)
        for (const auto& file : {task.output, task.matched})
            if (auto failure = checkOutputPath(file, input, force, "output"))
                return failure;
    return checkOutputPath(sheet, input, force, "sheet");
}

// Builds one sheet entry per outcome, whose voicing is its position in the list. The caption comes
// from the first outcome, since all renders share one input, so outcomes must not be empty.
MaybeFailure writeSheet(const juce::File& sheetFile, const juce::File& input,
                        const std::vector<TaskOutcome>& outcomes, const RenderOptions& options)
{
    std::vector<SheetEntry> entries;
    for (size_t voicing = 0; voicing < outcomes.size(); ++voicing)
    {
        const auto& outcome = outcomes[voicing];
        SheetEntry entry;
        entry.voicing = static_cast<int>(voicing);
        entry.name = cdv::kPresetNames[voicing];
        entry.analysis = outcome.analysis.get();
        entry.loudness = outcome.analysis->figures().outputLoudness;
        // A render without a match gain is drawn as needing 0 dB.
        entry.matchGainDb = outcome.matchGainDb.value_or(0.0);
        entries.push_back(entry);
    }
    const RenderAnalysis& first = *outcomes.front().analysis;
    SheetCaption caption;
    caption.title = "Twelve voicings: " + input.getFileName().toStdString();
    caption.subtitle = plotSubtitle(input.getFileName().toStdString(), "", first) +
                       "   \xc2\xb7   matched copies at the take's loudness";
    caption.dry = first.figures().inputLoudness;
    // The settings every render shares; NS1 differs from voicing to voicing unless it was set.
    for (const auto& setting : outcomes.front().settings)
        if (setting.parameter != cdv::Parameter::ns1 || setsNs1(options))
            caption.settings.push_back(setting);
    const auto png = encodePng(drawComparisonSheet(entries, caption));
    // Committed only after the whole PNG was written; a failed write returns before the commit.
    StagedFile staged(sheetFile);
    if (auto failure = staged.writeAll(png.getData(), png.getSize()))
        return failure;
    return staged.commit();
}

} // namespace

// Returns the process exit code: exitOk, the code of the first refused step, or whatever
// reportFailures returns when a render failed.
int runCompare(const RenderOptions& options)
{
    const juce::File input = fileFromArgument(options.input);
    {
        // Refuse an input that cannot be rendered before making anything, once rather than
        // once per voicing.
        auto opened = openInputAudio(input);
        if (auto* failure = std::get_if<Failure>(&opened))
            return reportFailure(*failure);
        // The input's channel count decides the render settings, as renderSettingsFor resolves
        // them here. The reader goes out of scope at the end of this block, before any render
        // starts.
        const auto channels = static_cast<int>(
            std::get<std::unique_ptr<juce::AudioFormatReader>>(opened)->numChannels);
        std::vector<std::string> notes; // each render says them again
        if (const auto chosen = renderSettingsFor(options, channels, notes);
            std::holds_alternative<Failure>(chosen))
            return reportFailure(std::get<Failure>(chosen));
    }
    if (const auto checked = checkSettings(options); std::holds_alternative<Failure>(checked))
        return reportFailure(std::get<Failure>(checked));

    const juce::File folder = fileFromArgument(options.outDir);
    if (auto failure = makeOutputFolder(folder, "--compare"))
        return reportFailure(*failure);

    const auto tasks = voicingTasks(options, input, folder);
    const auto sheetFile =
        folder.getChildFile(input.getFileNameWithoutExtension().toStdString() + "-comparison.png");
    if (auto failure = checkOutputs(tasks, sheetFile, input, options.force))
        return reportFailure(*failure);

    const auto outcomes = runRenderTasks(tasks, options);
    // Any nonzero result ends the run and becomes the exit code, so no sheet is drawn from a
    // failed set of renders.
    if (const int failed = reportFailures(tasks, outcomes, options.quiet))
        return failed;

    if (auto failure = writeSheet(sheetFile, input, outcomes, options))
        return reportFailure(*failure);

    // --quiet stops here, after every file is written; only the table and the summary are skipped.
    if (options.quiet)
        return exitOk;
    const auto& first = *outcomes.front().analysis;
    std::cout << "Compared " << pathOf(input) << " through all twelve voicings\n"
              << "(" << plotSubtitle(input.getFileName().toStdString(), "", first)
              << "; integrated loudness, loudness range and true peak before matching)\n\n"
              << compareTableHeader() << compareTakeRow(first.figures().inputLoudness);
    for (size_t voicing = 0; voicing < outcomes.size(); ++voicing)
        std::cout << compareTableRow(
            static_cast<int>(voicing), cdv::kPresetNames[voicing], outcomes[voicing].ns1Percent,
            outcomes[voicing].analysis->figures(), outcomes[voicing].matchGainDb);
    const std::string take = input.getFileNameWithoutExtension().toStdString();
    std::cout << "\nEach voicing's render is " << take << "-NN-voicing.wav; " << take
              << "-NN-voicing-matched.wav is the same render brought to the take's integrated "
                 "loudness, so that switching between them compares colour, not level.\n"
              << "Wrote " << 2 * outcomes.size() << " WAV files and the comparison sheet "
              << sheetFile.getFileName() << " to " << pathOf(folder) << "\n";
    return exitOk;
}

} // namespace cdvrender
