/*
 * Installs an X error handler that ignores every error; on Windows the call does nothing.
 */
#include "QuietX11.h"

#if !defined(_WIN32)
#include <X11/Xlib.h>
#endif

namespace cdvhost
{

#if !defined(_WIN32)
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
#else
void quietX11Errors() {}
#endif

} // namespace cdvhost
