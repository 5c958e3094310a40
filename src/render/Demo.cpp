#include "Demo.h"

#include "AudioFiles.h"
#include "DemoPhrase.h"
#include "OfflineRender.h"
#include "ParameterAssignment.h"
#include "RenderJob.h"
#include "RenderPlot.h"
#include "RenderReport.h"
#include "engine/Voicings.h"
#include "processor/CindervaleAudioProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/PresetNames.h"

#include <cmath>
#include <iostream>

namespace cdvrender
{
namespace
{

const char* const kDryFileName = "demo-di-input.wav";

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

std::string demoFileStem(int index, const std::string& voicingName)
{
    std::string stem = (index < 10 ? "0" : "") + std::to_string(index) + "-";
    bool dash = false;
    for (char c : voicingName)
    {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum)
        {
            if (dash && stem.back() != '-')
                stem += '-';
            stem += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            dash = false;
        }
        else
            dash = true;
    }
    return stem;
}

int runDemo(const RenderOptions& options)
{
    const juce::File folder = fileFromArgument(options.demoDir);
    if (folder.existsAsFile())
        return reportFailure({exitOutputRefused, folder.getFullPathName().toStdString() +
                                                     " is a file; --demo wants a folder"});
    if (const auto made = folder.createDirectory(); made.failed())
        return reportFailure({exitFailed, "cannot create " +
                                              folder.getFullPathName().toStdString() + ": " +
                                              made.getErrorMessage().toStdString()});

    const auto samples = generateDemoPhrase(kDemoSampleRate);
    juce::AudioBuffer<float> phrase(1, static_cast<int>(samples.size()));
    phrase.copyFrom(0, 0, samples.data(), static_cast<int>(samples.size()));
    if (auto failure = writeDryPhrase(phrase, folder.getChildFile(kDryFileName)))
        return reportFailure(*failure);

    if (!options.quiet)
        std::cout << "Cindervale demo: a "
                  << juce::String(static_cast<double>(samples.size()) / kDemoSampleRate, 1)
                  << " s DI guitar phrase at " << static_cast<int>(kDemoSampleRate) << " Hz and "
                  << kDemoBpm << " BPM, through all twelve voicings\n"
                  << "(NS1 at each voicing's AUTO setting, other controls at their defaults;"
                  << " mono in, stereo out)\n\n"
                  << demoTableHeader() << std::flush;

    for (int voicing = 0; voicing < cdv::kNumPresetNames; ++voicing)
    {
        CindervaleAudioProcessor processor;
        std::vector<std::string> notes;
        const float ns1 = cdv::autoNs1Percent(voicing);
        for (const ParameterSetting& s :
             {ParameterSetting{cdv::ids::preset, std::to_string(voicing)},
              ParameterSetting{cdv::ids::ns1, juce::String(ns1, 1).toStdString()}})
            if (auto failure = applySetting(processor, s, notes))
                return reportFailure(*failure);

        const std::string name = cdv::kPresetNames[voicing];
        const std::string stem = demoFileStem(voicing, name);
        const auto wav = folder.getChildFile(stem + ".wav");
        const auto png = folder.getChildFile(stem + ".png");

        auto created = StagedAudioWriter::create(wav, OutputFormat::wav, 24, kDemoSampleRate, 2);
        if (auto* failure = std::get_if<Failure>(&created))
            return reportFailure(*failure);
        auto& audio = *std::get<std::unique_ptr<StagedAudioWriter>>(created);

        RenderSettings settings;
        settings.blockSize = options.blockSize;
        settings.bpm = kDemoBpm;
        settings.outputChannels = 2;
        auto rendered = renderThroughProcessor(processor, sourceFromBuffer(phrase, kDemoSampleRate),
                                               settings, &audio.writer(), {});
        if (auto* failure = std::get_if<Failure>(&rendered))
            return reportFailure(*failure);
        const auto& analysis = *std::get<std::unique_ptr<RenderAnalysis>>(rendered);

        PlotCaption caption;
        caption.title = name;
        caption.subtitle = "built-in demo phrase  \xe2\x86\x92  " + stem + ".wav   \xc2\xb7   " +
                           std::to_string(static_cast<int>(kDemoSampleRate)) +
                           " Hz, mono in, stereo out   \xc2\xb7   " + lengthText(analysis);
        caption.settings = settingLabels(processor, kDemoBpm);
        StagedFile plot(png);
        const auto pngData = encodePng(drawRenderPlot(analysis, caption));
        if (auto failure = plot.writeAll(pngData.getData(), pngData.getSize()))
            return reportFailure(*failure);

        if (auto failure = audio.commit(analysis.outputSamples))
            return reportFailure(*failure);
        if (auto failure = plot.commit())
            return reportFailure(*failure);

        if (!options.quiet)
            std::cout << demoTableRow(voicing, name, ns1, analysis.figures()) << std::flush;
    }

    if (!options.quiet)
        std::cout << "\nLevels over the whole render (the input counted silent in the tail); "
                     "meter figures over the blocks that carry the phrase.\n"
                  << "Wrote " << kDryFileName
                  << " (the dry phrase) and a WAV and a PNG per voicing to "
                  << folder.getFullPathName() << "\n";
    return exitOk;
}

} // namespace cdvrender
