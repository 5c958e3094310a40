/*
 * Sets the X window manager's normal size hints on a component's native window. It uses a display
 * connection that the object opens on its first publish and closes when destroyed. The minimum,
 * base and maximum sizes come from the given rectangles and the component's current size, scaled
 * to physical pixels. The flush sends them to the server at once.
 */
#include "Lv2SizeHints.h"

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace cdv::lv2
{

SizeHints::~SizeHints()
{
#if JUCE_LINUX || JUCE_BSD
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
#endif
}

void SizeHints::publish(juce::Component& window, juce::Rectangle<int> minimum,
                        juce::Rectangle<int> maximum)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    // With no native window there is nothing to hint yet; a later publish tries again.
    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return;
    // The hints are a property of the window on the server: any connection can set them.
    if (display == nullptr)
        display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;

    // The component's pixels as the window's: the host's scale factor and the display's.
    const double factor = juce::Component::getApproximateScaleFactorForComponent(&window) *
                          peer->getPlatformScaleFactor();
    const auto physical = [factor](int length) { return juce::roundToInt(length * factor); };
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize | PBaseSize;
    hints.min_width = physical(minimum.getWidth());
    hints.min_height = physical(minimum.getHeight());
    hints.base_width = physical(window.getWidth());
    hints.base_height = physical(window.getHeight());
    hints.max_width = physical(maximum.getWidth());
    hints.max_height = physical(maximum.getHeight());
    auto* connection = static_cast<Display*>(display);
    XSetWMNormalHints(connection,
                      static_cast<::Window>(juce::pointer_sized_uint(peer->getNativeHandle())),
                      &hints);
    XFlush(connection);
#else
    juce::ignoreUnused(window, minimum, maximum, display);
#endif
}

} // namespace cdv::lv2
