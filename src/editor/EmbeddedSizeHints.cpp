#include "EmbeddedSizeHints.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace cdvui
{

void publishEmbeddedSizeHints(juce::Component& editor, juce::Rectangle<int> minimum,
                              juce::Rectangle<int> natural, juce::Rectangle<int> maximum)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = editor.getPeer();
    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return;
    // The editor's pixels as the window's: the host's scale factor and the display's.
    const double factor = juce::Component::getApproximateScaleFactorForComponent(&editor) *
                          peer->getPlatformScaleFactor();
    const auto physical = [factor](int length) { return juce::roundToInt(length * factor); };

    // A connection of our own: the hints are a property of the window on the server.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize | PBaseSize;
    hints.min_width = physical(minimum.getWidth());
    hints.min_height = physical(minimum.getHeight());
    hints.base_width = physical(natural.getWidth());
    hints.base_height = physical(natural.getHeight());
    hints.max_width = physical(maximum.getWidth());
    hints.max_height = physical(maximum.getHeight());
    XSetWMNormalHints(
        display, static_cast<::Window>(juce::pointer_sized_uint(peer->getNativeHandle())), &hints);
    XCloseDisplay(display);
#else
    juce::ignoreUnused(editor, minimum, natural, maximum);
#endif
}

} // namespace cdvui
