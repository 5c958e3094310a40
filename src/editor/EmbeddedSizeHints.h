#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cdvui
{

// Publishes the smallest, natural (current) and largest sizes of an editor whose native window
// a host embeds as a plain X11 window (LV2 hosts, through suil). JUCE's LV2 UI wrapper leaves
// that window without size limits, and rewrites its size hints whenever it resizes the window,
// so suil takes the editor's opening size as the smallest the host window may get. Sizes are
// in the editor's own pixels. Does nothing on other platforms or without a display.
class EmbeddedSizeHints
{
public:
    EmbeddedSizeHints() = default;
    ~EmbeddedSizeHints();

    void publish(juce::Component& editor, juce::Rectangle<int> minimum,
                 juce::Rectangle<int> maximum);

private:
    void* display = nullptr; // our own X connection, opened on first use

    JUCE_DECLARE_NON_COPYABLE(EmbeddedSizeHints)
};

} // namespace cdvui
