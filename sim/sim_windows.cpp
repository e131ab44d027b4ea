// Simulated top-level windows: scripted rectangles in z-order and a scripted
// foreground window, answered by handle value.
#include "sim_internal.h"

std::uintptr_t SimWindowAt(POINT point) {
    for (const SimTopLevelWindow& window : Sim().windows) {
        if (point.x >= window.left && point.x < window.right && point.y >= window.top && point.y < window.bottom) {
            return window.handle;
        }
    }
    return 0;
}

HWND WindowFromPoint(POINT point) {
    SimRecord("WindowFromPoint", std::to_string(point.x) + "," + std::to_string(point.y));
    if (SimFails("WindowFromPoint")) return nullptr;
    return reinterpret_cast<HWND>(SimWindowAt(point));
}

// Only top-level windows are simulated, so each is its own root.
HWND GetAncestor(HWND window, UINT flags) {
    SimRecord("GetAncestor", SimHandleText(window) + "," + std::to_string(flags));
    if (flags != GA_ROOT) SimError("GetAncestor with flags other than GA_ROOT");
    return window;
}

HWND GetForegroundWindow() {
    SimRecord("GetForegroundWindow", "");
    if (SimFails("GetForegroundWindow")) return nullptr;
    return reinterpret_cast<HWND>(Sim().foregroundWindow);
}

UINT GetDoubleClickTime() { return Sim().doubleClickTime; }
