#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cdvui
{

// The interface's own size: its layout is drawn for it and scaled from it.
inline constexpr int kInterfaceWidth = 1060;
inline constexpr int kInterfaceHeight = 640;

// The largest rectangle with the interface's own proportions that fits inside
// the window, centred in it. Hosts may give the window any shape; the interface scales to fit
// and never spills over an edge.
juce::Rectangle<int> fittedContent(juce::Rectangle<int> window);

} // namespace cdvui
