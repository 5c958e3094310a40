/*
 * Drives the processor offline over an input as a host would. It sets the layout, play head, rate
 * and block size, then reads each block from an AudioSource, processes it, trims it at the
 * render's end, analyses it and optionally writes it. The render stops after a fixed tail, or once
 * the output has stayed quiet past the input's end, capped by a tail limit. An AudioSource hides
 * whether samples come from a file reader or from memory.
 */
#include "OfflineRender.h"

#include "Interruption.h"
#include "RenderPlayHead.h"
#include "engine/Decibels.h"
#include "processor/CindervaleAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace cdvrender
{

AudioSource sourceFromReader(juce::AudioFormatReader& reader)
{
    AudioSource source;
    source.numChannels = static_cast<int>(reader.numChannels);
    source.sampleRate = reader.sampleRate;
    source.length = reader.lengthInSamples;
    // The lambda holds the reader by reference, so the reader must outlive the returned source.
    source.read = [&reader](juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples)
    { return reader.read(&dest, 0, numSamples, start, true, true); };
    return source;
}

AudioSource sourceFromBuffer(const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    AudioSource source;
    source.numChannels = buffer.getNumChannels();
    source.sampleRate = sampleRate;
    source.length = buffer.getNumSamples();
    source.read = [&buffer](juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples)
    {
        // Copies every channel of the buffer into dest, so dest needs at least as many channels
        // and `start + numSamples` must lie within the buffer.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            dest.copyFrom(c, 0, buffer, c, static_cast<int>(start), numSamples);
        return true;
    };
    return source;
}

namespace
{

// Restores the processor's play head when the render ends, however it ends.
struct PlayHeadAttachment
{
    // Holds the play head only for the render's scope. The destructor sets it to null rather than
    // back to an earlier head, so after any return the processor keeps no pointer to the
    // stack-local play head.
    PlayHeadAttachment(juce::AudioProcessor& p, juce::AudioPlayHead* head) : processor(p)
    {
        processor.setPlayHead(head);
    }
    ~PlayHeadAttachment() { processor.setPlayHead(nullptr); }
    juce::AudioProcessor& processor;
};

juce::AudioChannelSet channelSet(int channels)
{
    // Any count other than 1 maps to stereo.
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

} // namespace

std::variant<std::unique_ptr<RenderAnalysis>, Failure>
renderThroughProcessor(CindervaleAudioProcessor& processor, const AudioSource& source,
                       const RenderSettings& settings, juce::AudioFormatWriter* writer,
                       const ProgressCallback& progress)
{
    const int ins = source.numChannels;
    const int outs = settings.outputChannels;
    const int block = settings.blockSize;
    const double rate = source.sampleRate;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(channelSet(ins));
    layout.outputBuses.add(channelSet(outs));
    if (!processor.setBusesLayout(layout))
        return Failure{exitUsage, "a stereo input renders only to stereo; drop --channels 1"};

    RenderPlayHead playHead(settings.bpm, rate);
    PlayHeadAttachment attachment(processor, &playHead);
    processor.setNonRealtime(true);
    processor.setRateAndBufferSizeDetails(rate, block);
    // The processor's preparation settles its parameter smoothing at the settings.
    processor.prepareToPlay(rate, block);

    juce::AudioBuffer<float> buffer(outs, block);
    juce::MidiBuffer midi;

    auto analysis = std::make_unique<RenderAnalysis>(rate, ins, outs);
    juce::AudioBuffer<float> inputBlock(ins, block);
    const juce::int64 length = source.length;
    const bool fixedTail = settings.tailSeconds.has_value();
    // Example: a tail of 2 s at 48 kHz is 96000 samples past the input. In fixed mode that is the
    // tail itself; otherwise it caps the quiet-detecting tail.
    const auto tailLimit = static_cast<juce::int64>(std::llround(
        (fixedTail ? *settings.tailSeconds : processor.getTailLengthSeconds()) * rate));
    const auto quietNeeded = static_cast<juce::int64>(std::llround(kTailQuietSeconds * rate));
    const float floor = cdv::dbToGain(kTailFloorDb);
    juce::int64 quietRun = 0;
    juce::int64 position = 0;
    // A fixed tail of zero on an empty input renders no block at all.
    bool finished = fixedTail && length + tailLimit == 0;

    while (!finished)
    {
        if (const int signal = interruptionSignal())
            return Failure{128 + signal, "interrupted; nothing was written"};

        // Cleared every block so that a short last read and every tail block feed zeros; the
        // processor always gets a full block.
        inputBlock.clear();
        const int fromInput =
            static_cast<int>(std::clamp<juce::int64>(length - position, 0, block));
        if (fromInput > 0 && !source.read(inputBlock, position, fromInput))
            return Failure{exitFailed,
                           "could not read the input at sample " + std::to_string(position)};
        buffer.clear();
        for (int c = 0; c < ins; ++c)
            buffer.copyFrom(c, 0, inputBlock, c, 0, block);

        playHead.setPosition(position, true);
        processor.processBlock(buffer, midi);

        int keep = block;
        if (fixedTail)
        {
            // E.g. length 1000, a fixed tail of zero and block 512: all 512 samples are kept at
            // position 0, only 488 at 512, and the render ends with exactly 1000 samples.
            const juce::int64 left = length + tailLimit - position;
            if (left <= block)
            {
                keep = static_cast<int>(left);
                finished = true;
            }
        }
        else
        {
            for (int i = 0; i < block; ++i)
            {
                float peak = 0.0f;
                for (int c = 0; c < outs; ++c)
                    peak = std::max(peak, std::fabs(buffer.getSample(c, i)));
                // The quiet run carries over block boundaries and may begin before the input ends,
                // so output that is already quiet when the input ends stops the render right
                // there.
                quietRun = peak < floor ? quietRun + 1 : 0;
                const juce::int64 rendered = position + i + 1;
                if (rendered >= length &&
                    (quietRun >= quietNeeded || rendered - length >= tailLimit))
                {
                    keep = i + 1;
                    finished = true;
                    break;
                }
            }
        }

        // The input's level is the take's own, as for its loudness below; the trace goes on
        // through the tail only to line up with the output's.
        const int keepInput = std::min(keep, fromInput);
        analysis->input.add(inputBlock.getArrayOfReadPointers(), ins, keepInput);
        analysis->input.pad(ins, keep - keepInput);
        analysis->output.add(buffer.getArrayOfReadPointers(), outs, keep);
        // The spectra take `keep` samples of the input block, so the tail's zeros go into the
        // input spectrum too.
        analysis->inputSpectrum.add(inputBlock.getArrayOfReadPointers(), keep);
        analysis->outputSpectrum.add(buffer.getArrayOfReadPointers(), keep);
        // The take's own loudness, as a meter reading its file would give: silence appended
        // for the tail would lower it and widen its range.
        analysis->inputLoudness.add(inputBlock.getArrayOfReadPointers(), keepInput);
        analysis->outputLoudness.add(buffer.getArrayOfReadPointers(), keep);
        MeterReading meter;
        meter.seconds = static_cast<double>(position) / rate;
        // One meter reading per block, stamped with the block's start time in seconds.
        const auto blockMeters = processor.meterSnapshot.load();
        meter.cleanReductionDb = blockMeters.cleanReductionDb;
        meter.gainReductionDb = blockMeters.gainReductionDb;
        meter.harmonicsLevel = blockMeters.harmonicsLevel;
        meter.whileInput = position < length;
        analysis->meters.push_back(meter);
        for (int c = 0; c < outs; ++c)
            for (int i = 0; i < keep; ++i)
                if (std::fabs(buffer.getSample(c, i)) > 1.0f)
                    ++analysis->samplesOverFullScale;

        // Only the kept part of the block is written.
        if (writer != nullptr && keep > 0 && !writer->writeFromAudioSampleBuffer(buffer, 0, keep))
            return Failure{exitFailed, "could not write the output (is the disk full?)"};

        // Position advances by a whole block even after a trimmed final block, while outputSamples
        // adds only what was kept.
        position += block;
        analysis->outputSamples += keep;
        // Progress stays below 1 while rendering because the tail's length is not known in
        // advance; an empty input reports 0.99 throughout.
        if (progress)
            progress(length > 0 ? std::min(0.99, static_cast<double>(position) /
                                                     static_cast<double>(length))
                                : 0.99);
    }

    analysis->inputSamples = length;
    // The spectra are finished only after the last block has been added.
    analysis->inputSpectrum.finish();
    analysis->outputSpectrum.finish();
    if (progress)
        progress(1.0);
    return analysis;
}

} // namespace cdvrender
