#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cdvui
{

// The largest rectangle with the interface's own proportions (1060 by 640) that fits inside
// the window, centred in it. Hosts may give the window any shape; the interface scales to fit
// and never spills over an edge.
juce::Rectangle<int> fittedContent(juce::Rectangle<int> window);

} // namespace cdvui
