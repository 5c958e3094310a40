#pragma once

namespace cdvhost
{
// A bare virtual display has no window manager, so some window properties name atoms it does
// not know; Xlib's default handler would end the process over such harmless errors. Every
// framework copy in the process (ours and the plug-in's) may install its own handler when it
// opens the display, so call this again once a window is up.
void quietX11Errors();
} // namespace cdvhost
