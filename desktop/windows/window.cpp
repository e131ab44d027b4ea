// Which top-level window is where: the window under a point climbed to its
// root, and the foreground window. A null handle is no identifiable window.
#include "desktop/window.h"

#include <cstdint>

#include "desktop/display_scale.h"
#include "platform.h"

static WindowIdentity identityOf(HWND window) {
    return static_cast<WindowIdentity>(reinterpret_cast<std::uintptr_t>(window));
}

WindowKnowledge WhatTheDesktopTellsOfWindows() { return WindowKnowledge::placesAndFocus; }

WindowIdentity GetTopLevelWindowAt(Coord point) {
    // Cursor coordinates, converted as MoveMouseTo converts them.
    POINT cursor{lx(point.x), ly(point.y)};
    HWND under = WindowFromPoint(cursor);
    if (under == nullptr) return unknownWindow;
    return identityOf(GetAncestor(under, GA_ROOT));
}

WindowIdentity GetFocusedTopLevelWindow() { return identityOf(GetForegroundWindow()); }
