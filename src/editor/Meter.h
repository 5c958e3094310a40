#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cdvui
{

// Segmented bar meter with a held peak marker; shows one value between 0 and 1. Scaling and
// smoothing belong to whoever feeds it.
class Meter : public juce::Component
{
public:
    Meter(juce::Colour barColour, bool isVertical, bool growsFromTop);
    ~Meter() override;

    void paint(juce::Graphics& g) override;

    // One update per refresh tick: moves the bar, raises or holds the peak, lets it fall.
    void pushLevel(float value);

    float getLevel() const { return level; }
    float getPeak() const { return peak; }

    // Ticks a new peak stays put, counting the tick that set it; then it falls per tick.
    static constexpr int kPeakHoldTicks = 45;
    static constexpr float kPeakFallPerTick = 0.01f;

private:
    juce::Colour colour;
    bool vertical;
    bool fromTop;
    float level = 0.0f;
    float peak = 0.0f;
    int holdTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Meter)
};

} // namespace cdvui
