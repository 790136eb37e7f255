#include "WindowManagerAtoms.h"

#if defined(__linux__)
#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>

void createWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // The connection stays open for the whole run (and reachable, for leak checkers): the
    // server forgets its atoms when its last client leaves.
    static ::Display* const display = XOpenDisplay (nullptr);
    if (display != nullptr)
        for (auto* name :
             {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
            XInternAtom (display, name, False);
}
#else
void createWindowManagerAtoms() {}
#endif
