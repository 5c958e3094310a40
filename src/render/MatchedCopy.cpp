/*
 * Matches a render's integrated loudness to the take's by gain. matchGainDb gives a first estimate
 * from two meter readings, refineMatchGain re-measures the file scaled by that estimate and
 * corrects it, and writeGainedCopy writes the file scaled by the final gain. Both file operations
 * open the render afresh and stream it through forEachScaledBlock, which reads, scales and hands
 * on one block at a time. A failed read, or a block the callback refuses, ends the stream with a
 * Failure.
 */
#include "MatchedCopy.h"

#include "engine/Decibels.h"

#include <cmath>
#include <functional>

namespace cdvrender
{
namespace
{

// Close enough that no listener or meter tells the difference; reached in one or two steps.
constexpr double kMatchToleranceLu = 0.005;
// Each step reads the whole file again, and the correction from the last step is returned without
// another reading.
constexpr int kMaxMatchSteps = 4;

// Streams the file block by block, scaled by the gain, so that an hour-long take needs no
// more memory than a second of it.
MaybeFailure
forEachScaledBlock(juce::AudioFormatReader& reader, double gainDb,
                   const std::function<bool(const juce::AudioBuffer<float>&, int count)>& use)
{
    // Samples per channel in each block; the last block holds only the remainder, e.g. 150000
    // samples are read as 65536, 65536 and 18928.
    constexpr int kBlock = 65536;
    const float gain = cdv::dbToGain(static_cast<float>(gainDb));
    juce::AudioBuffer<float> block(static_cast<int>(reader.numChannels), kBlock);
    for (juce::int64 position = 0; position < reader.lengthInSamples; position += kBlock)
    {
        const int count =
            static_cast<int>(std::min<juce::int64>(kBlock, reader.lengthInSamples - position));
        if (!reader.read(&block, 0, count, position, true, true))
            return Failure{exitFailed, "could not read back a render"};
        // Only the first `count` samples are scaled and passed on; past them the reused buffer
        // still holds the previous block, so `use` must not read beyond `count`.
        block.applyGain(0, count, gain);
        if (!use(block, count))
            return Failure{exitFailed, "could not write a matched copy (is the disk full?)"};
    }
    return std::nullopt;
}

std::variant<std::unique_ptr<juce::AudioFormatReader>, Failure> openRender(const juce::File& file)
{
    return openInputAudio(file);
}

} // namespace

// Example: a take at -16 LUFS and a render at -20 LUFS give +4 dB.
std::optional<double> matchGainDb(const LoudnessFigures& take, const LoudnessFigures& render)
{
    if (!std::isfinite(take.integratedLufs) || !std::isfinite(render.integratedLufs))
        return std::nullopt;
    return take.integratedLufs - render.integratedLufs;
}

std::variant<double, Failure> refineMatchGain(const juce::File& source, double targetLufs,
                                              double firstGuessDb)
{
    auto opened = openRender(source);
    if (auto* failure = std::get_if<Failure>(&opened))
        return *failure;
    auto& reader = *std::get<std::unique_ptr<juce::AudioFormatReader>>(opened);

    double gainDb = firstGuessDb;
    for (int step = 0; step < kMaxMatchSteps; ++step)
    {
        // A fresh meter for each step, so each reading covers only the file as scaled by the
        // current gain.
        LoudnessMeter meter(static_cast<int>(reader.numChannels), reader.sampleRate,
                            LoudnessMeter::Measures::integratedOnly);
        if (auto failure = forEachScaledBlock(reader, gainDb,
                                              [&](const juce::AudioBuffer<float>& block, int count)
                                              {
                                                  meter.add(block.getArrayOfReadPointers(), count);
                                                  return true;
                                              }))
            return *failure;
        const double measured = meter.figures().integratedLufs;
        if (!std::isfinite(measured))
            break; // gated away entirely: keep the estimate
        // E.g. target -14 LUFS, with a guess of +3 dB measured at -14.4: the miss of 0.4 dB is
        // added, giving +3.4 dB for the next reading.
        const double miss = targetLufs - measured;
        if (std::fabs(miss) < kMatchToleranceLu)
            break;
        gainDb += miss;
    }
    return gainDb;
}

MaybeFailure writeGainedCopy(const juce::File& source, const juce::File& target, double gainDb,
                             OutputFormat format, int bits)
{
    auto opened = openRender(source);
    if (auto* failure = std::get_if<Failure>(&opened))
        return *failure;
    auto& reader = *std::get<std::unique_ptr<juce::AudioFormatReader>>(opened);

    auto created = StagedAudioWriter::create(target, format, bits, reader.sampleRate,
                                             static_cast<int>(reader.numChannels));
    if (auto* failure = std::get_if<Failure>(&created))
        return *failure;
    auto& staged = *std::get<std::unique_ptr<StagedAudioWriter>>(created);
    if (auto failure = forEachScaledBlock(
            reader, gainDb,
            [&](const juce::AudioBuffer<float>& block, int count)
            { return staged.writer().writeFromAudioSampleBuffer(block, 0, count); }))
        return failure;
    // Reached only when every block was written; the count given is the source's full length.
    return staged.commit(reader.lengthInSamples);
}

} // namespace cdvrender
