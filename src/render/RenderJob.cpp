#include "RenderJob.h"

#include "AudioFiles.h"
#include "OfflineRender.h"
#include "ParameterAssignment.h"
#include "ProgressReporter.h"
#include "RenderPlot.h"
#include "RenderReport.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <iostream>

namespace cdvrender
{
namespace
{

std::string pathOf(const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

MaybeFailure loadState(CindervaleAudioProcessor& processor, const juce::File& file)
{
    if (!file.existsAsFile())
        return Failure{exitInputUnreadable, "state " + pathOf(file) + ": no such file"};
    juce::MemoryBlock blob;
    if (!file.loadFileAsData(blob))
        return Failure{exitInputUnreadable, "cannot read state " + pathOf(file)};
    // The processor ignores a blob it cannot use; say so instead of rendering with defaults.
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    if (xml == nullptr ||
        !xml->getTagName().equalsIgnoreCase(processor.apvts.state.getType().toString()))
        return Failure{exitInputUnreadable,
                       pathOf(file) + " is not a Cindervale state (save one with --save-state or "
                                      "from the plug-in in a host)"};
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    return std::nullopt;
}

MaybeFailure stageState(CindervaleAudioProcessor& processor, StagedFile& staged)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return staged.writeAll(blob.getData(), blob.getSize());
}

void printNotes(const std::vector<std::string>& notes, bool quiet)
{
    if (quiet)
        return;
    for (const auto& note : notes)
        std::cerr << "cindervale-render: note: " << note << "\n";
}

} // namespace

juce::File fileFromArgument(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(
        juce::String::fromUTF8(path.c_str()));
}

int reportFailure(const Failure& failure)
{
    std::cerr << "cindervale-render: error: " << failure.message << std::endl;
    return failure.exitCode;
}

MaybeFailure applySettings(CindervaleAudioProcessor& processor, const RenderOptions& options,
                           std::vector<std::string>& notes)
{
    if (!options.stateIn.empty())
        if (auto failure = loadState(processor, fileFromArgument(options.stateIn)))
            return failure;
    if (options.preset)
        if (auto failure = applySetting(processor, {cdv::ids::preset, *options.preset}, notes))
            return failure;
    for (const auto& setting : options.settings)
        if (auto failure = applySetting(processor, setting, notes))
            return failure;
    if (options.bypass)
        if (auto failure = applySetting(processor, {cdv::ids::bypass, "On"}, notes))
            return failure;
    return std::nullopt;
}

int runRenderJob(const RenderOptions& options)
{
    CindervaleAudioProcessor processor;
    std::vector<std::string> notes;
    if (auto failure = applySettings(processor, options, notes))
        return reportFailure(*failure);

    const juce::File input = options.input.empty() ? juce::File() : fileFromArgument(options.input);
    const juce::File output =
        options.output.empty() ? juce::File() : fileFromArgument(options.output);
    const juce::File plot = options.plot.empty() ? juce::File() : fileFromArgument(options.plot);
    const juce::File stateOut =
        options.stateOut.empty() ? juce::File() : fileFromArgument(options.stateOut);

    // Check every output path before any work, so that a refusal costs nothing.
    const std::pair<juce::File, const char*> outputs[] = {
        {output, "output"}, {plot, "plot"}, {stateOut, "state"}};
    for (size_t i = 0; i < 3; ++i)
    {
        if (outputs[i].first == juce::File())
            continue;
        if (auto failure =
                checkOutputPath(outputs[i].first, input, options.force, outputs[i].second))
            return reportFailure(*failure);
        for (size_t j = 0; j < i; ++j)
            if (outputs[j].first != juce::File() && isSameFile(outputs[i].first, outputs[j].first))
                return reportFailure({exitUsage, std::string("the ") + outputs[j].second +
                                                     " and the " + outputs[i].second +
                                                     " are the same file"});
    }
    if (plot != juce::File() && !plot.hasFileExtension(".png"))
        return reportFailure({exitUsage, "--plot writes PNG; give a .png file name"});

    std::optional<OutputFormat> format;
    if (output != juce::File())
    {
        auto f = outputFormatFor(output, options.bits);
        if (auto* failure = std::get_if<Failure>(&f))
            return reportFailure(*failure);
        format = std::get<OutputFormat>(f);
    }

    // Settings only: nothing to render.
    if (input == juce::File())
    {
        StagedFile staged(stateOut);
        if (auto failure = stageState(processor, staged))
            return reportFailure(*failure);
        if (auto failure = staged.commit())
            return reportFailure(*failure);
        printNotes(notes, options.quiet);
        if (!options.quiet)
            std::cout << "Wrote the state of \"" << voicingName(processor) << "\" to "
                      << pathOf(stateOut) << "\n";
        return exitOk;
    }

    auto opened = openInputAudio(input);
    if (auto* failure = std::get_if<Failure>(&opened))
        return reportFailure(*failure);
    auto& reader = *std::get<std::unique_ptr<juce::AudioFormatReader>>(opened);

    RenderSettings settings;
    settings.blockSize = options.blockSize;
    settings.tailSeconds = options.tailSeconds;
    settings.bpm = options.bpm;
    settings.outputChannels = options.outputChannels.value_or(2);
    if (reader.numChannels == 2 && settings.outputChannels == 1)
        return reportFailure(
            {exitUsage, "a stereo input renders only to stereo; drop --channels 1"});
    if (options.bpm && (*options.bpm < 20.0 || *options.bpm > 400.0))
        notes.push_back("the plug-in follows tempos from 20 to 400 BPM and runs at 120 otherwise");

    std::unique_ptr<StagedAudioWriter> audio;
    if (format)
    {
        auto created = StagedAudioWriter::create(output, *format, options.bits, reader.sampleRate,
                                                 settings.outputChannels);
        if (auto* failure = std::get_if<Failure>(&created))
            return reportFailure(*failure);
        audio = std::move(std::get<std::unique_ptr<StagedAudioWriter>>(created));
    }

    ProgressReporter progress("rendering " + input.getFileName().toStdString(), !options.quiet,
                              ProgressReporter::stderrIsTerminal());
    auto rendered = renderThroughProcessor(processor, sourceFromReader(reader), settings,
                                           audio ? &audio->writer() : nullptr,
                                           [&](double f) { progress.update(f); });
    if (auto* failure = std::get_if<Failure>(&rendered))
        return reportFailure(*failure);
    const auto& analysis = *std::get<std::unique_ptr<RenderAnalysis>>(rendered);

    std::unique_ptr<StagedFile> plotFile;
    if (plot != juce::File())
    {
        PlotCaption caption;
        caption.title = voicingName(processor);
        caption.bypassed = isBypassed(processor);
        caption.subtitle =
            input.getFileName().toStdString() +
            (output != juce::File() ? "  \xe2\x86\x92  " + output.getFileName().toStdString()
                                    : "") +
            "   \xc2\xb7   " + std::to_string(static_cast<int>(reader.sampleRate)) + " Hz, " +
            channelWord(analysis.inputChannels) + " in, " + channelWord(analysis.outputChannels) +
            " out   \xc2\xb7   " + lengthText(analysis);
        caption.settings = settingLabels(processor, options.bpm);
        const auto png = encodePng(drawRenderPlot(analysis, caption));
        plotFile = std::make_unique<StagedFile>(plot);
        if (auto failure = plotFile->writeAll(png.getData(), png.getSize()))
            return reportFailure(*failure);
    }

    std::unique_ptr<StagedFile> stateFile;
    if (stateOut != juce::File())
    {
        stateFile = std::make_unique<StagedFile>(stateOut);
        if (auto failure = stageState(processor, *stateFile))
            return reportFailure(*failure);
    }

    if (audio)
        if (auto failure = audio->commit(analysis.outputSamples))
            return reportFailure(*failure);
    if (plotFile)
        if (auto failure = plotFile->commit())
            return reportFailure(*failure);
    if (stateFile)
        if (auto failure = stateFile->commit())
            return reportFailure(*failure);

    if (format && analysis.samplesOverFullScale > 0 &&
        !(options.bits == 32 && *format == OutputFormat::wav))
        notes.push_back(std::to_string(analysis.samplesOverFullScale) +
                        " output samples went over full scale and were clipped in the file; "
                        "lower the output (--set output=-3) or write 32-bit float (--bits 32)");
    printNotes(notes, options.quiet);

    if (!options.quiet)
    {
        const auto figures = analysis.figures();
        std::cout << "Rendered " << pathOf(input);
        if (output != juce::File())
            std::cout << " -> " << pathOf(output);
        std::cout << "\n  " << static_cast<int>(reader.sampleRate) << " Hz, "
                  << channelWord(analysis.inputChannels) << " in, "
                  << channelWord(analysis.outputChannels) << " out, " << lengthText(analysis)
                  << ", block " << options.blockSize;
        if (format)
            std::cout << ", "
                      << (*format == OutputFormat::flac ? "24-bit FLAC"
                          : options.bits == 32          ? "32-bit float WAV"
                                                        : "24-bit WAV");
        std::cout << "\n  voicing \"" << voicingName(processor) << "\""
                  << (isBypassed(processor) ? " (bypassed)" : "") << ":";
        std::string settingsText;
        for (const auto& [label, value] : settingLabels(processor, options.bpm))
            settingsText += (settingsText.empty() ? " " : ", ") + label + " " + value;
        std::cout << settingsText << "\n" << figureLines(figures);
        if (plot != juce::File())
            std::cout << "  plot      " << pathOf(plot) << "\n";
        if (stateOut != juce::File())
            std::cout << "  state     " << pathOf(stateOut) << "\n";
    }
    return exitOk;
}

} // namespace cdvrender
