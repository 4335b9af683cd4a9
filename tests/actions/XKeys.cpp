/*
 * Sends the key chord to the X server over a connection opened and closed within the call; a build
 * without X11 support sends nothing and reports false.
 */
#include "XKeys.h"

#if VELTRANE_ACTIONS_X11
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace veltrane::testing
{
bool pressCtrlS()
{
#if VELTRANE_ACTIONS_X11
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const auto ctrl = XKeysymToKeycode(display, XK_Control_L);
    const auto s = XKeysymToKeycode(display, XK_s);
    XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(display, s, True, CurrentTime);
    XTestFakeKeyEvent(display, s, False, CurrentTime);
    XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
    // Waits until the server has processed the four events, which may still sit in the client's
    // buffer, before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
#else
    return false;
#endif
}
} // namespace veltrane::testing
