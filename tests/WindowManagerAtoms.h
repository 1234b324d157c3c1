#pragma once

#include <X11/Xlib.h>

#include <cstdlib>

namespace WindowManagerAtoms
{
// The virtual display the tests and tools run on has no window manager, so the atoms one would
// have made ("WM_STATE", "_NET_WM_STATE", ...) don't exist. JUCE looks those up only-if-they-exist,
// and outside a standalone application it installs no X error handler, so the first real window
// would end the program on a BadAtom error. Make them here, on a connection that stays open for
// the whole run (the server forgets its atoms when its last client leaves). Header only, so that
// programs which don't link the plug-in's shared code can use it; they link X11 and include this
// after JUCE's headers, whose names (KeyPress and others) Xlib's macros would break.
inline void make()
{
    static Display* keepAlive = nullptr;

    if (keepAlive != nullptr || std::getenv ("DISPLAY") == nullptr)
        return;

    keepAlive = XOpenDisplay (nullptr);
    if (keepAlive == nullptr)
        return;

    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                        "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_MOTIF_WM_HINTS",
                        "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_MOVERESIZE", "_NET_WM_PING",
                        "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
                        "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WORKAREA", "_WIN_HINTS" })
        XInternAtom (keepAlive, name, False);

    XSync (keepAlive, False);
}
} // namespace WindowManagerAtoms
