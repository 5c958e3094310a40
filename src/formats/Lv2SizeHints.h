#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cdv::lv2
{

// Publishes the smallest, natural (current) and largest sizes of a component whose native
// window a host embeds as a plain X11 window (LV2 hosts, through suil). Without them suil takes
// the editor's opening size as the smallest the host window may get; and the framework rewrites
// a window's size hints whenever it sets the window's bounds, so they are published again after
// every layout and paint. Sizes are in the component's own pixels. Does nothing on other
// platforms or without a display.
class SizeHints
{
public:
    SizeHints() = default;
    ~SizeHints();

    void publish(juce::Component& window, juce::Rectangle<int> minimum,
                 juce::Rectangle<int> maximum);

private:
    void* display = nullptr; // our own X connection, opened on first use

    JUCE_DECLARE_NON_COPYABLE(SizeHints)
};

} // namespace cdv::lv2
