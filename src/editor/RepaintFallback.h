#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cdvui
{

// The framework's Windows windows hand their pending repaints to the screen at each vertical
// blank of the display. Where no blank ever comes (under Wine, whose display outputs cannot
// wait for one, and on some remote or headless sessions) a window would never redraw after its
// first paint: the meters would stand still. This listens for the blanks of the component's
// window and, once they have stopped, hands the repaints over itself on each refresh tick.
class RepaintFallback
{
public:
    explicit RepaintFallback(juce::Component& componentToRepaint);

    // Call on each of the component's refresh ticks (about 60 a second).
    void tick();

    // Ticks without a vertical blank after which the window is taken to get none.
    static constexpr int kTicksWithoutVBlank = 6;

private:
    juce::Component& component;
    int ticksSinceVBlank = 0;
    juce::VBlankAttachment vBlank;

    JUCE_DECLARE_NON_COPYABLE(RepaintFallback)
};

} // namespace cdvui
