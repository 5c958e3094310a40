#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace cdvrender
{

// The transport the processor sees while rendering: playing from the start of the file,
// in 4/4, at the --bpm tempo (no tempo at all when none was given, as with a host that
// reports none).
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    RenderPlayHead(std::optional<double> bpm, double sampleRate);

    void setPosition(juce::int64 samplePosition, bool playing);
    juce::Optional<PositionInfo> getPosition() const override;

private:
    std::optional<double> tempo;
    double rate;
    juce::int64 position = 0;
    bool isPlaying = false;
};

} // namespace cdvrender
