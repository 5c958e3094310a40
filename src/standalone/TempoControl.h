#pragma once

#include "standalone/TapTempo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The player's tempo for the delay where no host gives one: a number to type or drag, and a
// TAP button to tap it in.
class TempoControl : public juce::Component
{
public:
    TempoControl();

    // Shows a tempo without reporting it.
    void setTempo(double bpm);
    double getTempo() const;

    // Called with each tempo the player sets.
    std::function<void(double)> onTempoChange;

    void resized() override;

    // The width the control wants at the given height.
    static int preferredWidth(int height);

private:
    void tapped();

    juce::Label caption;
    juce::Slider value;
    juce::TextButton tapButton;
    TapTempo taps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TempoControl)
};
