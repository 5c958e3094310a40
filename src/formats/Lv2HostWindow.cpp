/*
 * Asks the X server for the size of a host's window through the framework's own X11 connection and
 * symbols, holding the framework's X lock during the call. The window pointer carries the X window
 * id itself, cast back through uintptr_t.
 */
#include "Lv2HostWindow.h"

// The size comes from the framework's own X11 connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace cdv::lv2
{
std::optional<WindowSize> hostWindowSize(void* window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (display == nullptr || window == nullptr)
        return std::nullopt;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // A zero result means the server could not report the window's geometry; only the width and
    // height are used.
    if (juce::X11Symbols::getInstance()->xGetGeometry(
            display, static_cast<::Drawable>(reinterpret_cast<std::uintptr_t>(window)), &root, &x,
            &y, &width, &height, &border, &depth) == 0)
        return std::nullopt;
    return WindowSize{int(width), int(height)};
#else
    juce::ignoreUnused(window);
    return std::nullopt;
#endif
}
} // namespace cdv::lv2
