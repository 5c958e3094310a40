#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cdvui
{

// Publishes the smallest, natural and largest sizes of an editor whose native window a host
// embeds as a plain X11 window (LV2 hosts, through suil). JUCE's LV2 UI wrapper leaves its
// window without size hints, and suil then takes the editor's opening size as the smallest
// the host window may get, so the host cannot make it smaller than that. Sizes are in the
// editor's own pixels. Does nothing on other platforms or without a display.
void publishEmbeddedSizeHints(juce::Component& editor, juce::Rectangle<int> minimum,
                              juce::Rectangle<int> natural, juce::Rectangle<int> maximum);

} // namespace cdvui
