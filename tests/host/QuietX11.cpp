#include "QuietX11.h"

#include <X11/Xlib.h>

namespace cdvhost
{

namespace
{
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void quietX11Errors()
{
    XSetErrorHandler(ignoreXError);
}

} // namespace cdvhost
