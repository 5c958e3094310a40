/*
 * Counts refresh ticks since the window's last vertical blank, which the attachment's callback
 * resets. After six quiet ticks, each tick flushes the peer's pending repaints itself.
 */
#include "RepaintFallback.h"

namespace cdvui
{

RepaintFallback::RepaintFallback(juce::Component& componentToRepaint)
    : component(componentToRepaint), vBlank(&componentToRepaint, [this] { ticksSinceVBlank = 0; })
{
}

void RepaintFallback::tick()
{
    if (ticksSinceVBlank < kTicksWithoutVBlank)
    {
        ++ticksSinceVBlank;
        return;
    }
    if (auto* peer = component.getPeer())
        peer->performAnyPendingRepaintsNow();
}

} // namespace cdvui
