#include "MatchedCopy.h"

#include <cmath>

namespace cdvrender
{

std::optional<double> matchGainDb(const LoudnessFigures& take, const LoudnessFigures& render)
{
    if (!std::isfinite(take.integratedLufs) || !std::isfinite(render.integratedLufs))
        return std::nullopt;
    return take.integratedLufs - render.integratedLufs;
}

MaybeFailure writeGainedCopy(const juce::File& source, const juce::File& target, double gainDb,
                             OutputFormat format, int bits)
{
    auto opened = openInputAudio(source);
    if (auto* failure = std::get_if<Failure>(&opened))
        return *failure;
    auto& reader = *std::get<std::unique_ptr<juce::AudioFormatReader>>(opened);
    const int channels = static_cast<int>(reader.numChannels);

    auto created = StagedAudioWriter::create(target, format, bits, reader.sampleRate, channels);
    if (auto* failure = std::get_if<Failure>(&created))
        return *failure;
    auto& staged = *std::get<std::unique_ptr<StagedAudioWriter>>(created);

    // Streamed a block at a time, so an hour-long take needs no more memory than a second.
    constexpr int kBlock = 65536;
    const auto gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
    juce::AudioBuffer<float> block(channels, kBlock);
    for (juce::int64 position = 0; position < reader.lengthInSamples; position += kBlock)
    {
        const int count =
            static_cast<int>(std::min<juce::int64>(kBlock, reader.lengthInSamples - position));
        if (!reader.read(&block, 0, count, position, true, true))
            return Failure{exitFailed,
                           "could not read back " + source.getFullPathName().toStdString()};
        block.applyGain(0, count, gain);
        if (!staged.writer().writeFromAudioSampleBuffer(block, 0, count))
            return Failure{exitFailed, "could not write " + target.getFullPathName().toStdString() +
                                           " (is the disk full?)"};
    }
    return staged.commit(reader.lengthInSamples);
}

} // namespace cdvrender
