/*
 * Gives the processor a 4/4 transport position during an offline render, derived from the sample
 * position and play state last passed to setPosition.
 */
#include "RenderPlayHead.h"

namespace cdvrender
{

RenderPlayHead::RenderPlayHead(std::optional<double> bpm, double sampleRate)
    : tempo(bpm), rate(sampleRate)
{
}

void RenderPlayHead::setPosition(juce::int64 samplePosition, bool playing)
{
    position = samplePosition;
    isPlaying = playing;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    PositionInfo info;
    const double seconds = static_cast<double>(position) / rate;
    info.setTimeInSamples(position);
    info.setTimeInSeconds(seconds);
    info.setIsPlaying(isPlaying);
    info.setTimeSignature(TimeSignature{4, 4});
    if (tempo)
    {
        info.setBpm(*tempo);
        // Counts quarter notes from the start: at 120 BPM, 3 s gives 3 * 120 / 60 = 6.
        info.setPpqPosition(seconds * *tempo / 60.0);
    }
    return info;
}

} // namespace cdvrender
