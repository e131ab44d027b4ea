// Which window is where, for the guard that keeps replies inside the chat
// window: sway's tree where SWAYSOCK names its socket. Other compositors
// tell no client what lies under a point, so every window is unknown there
// and the guard says so at calibration.
#include "desktop/display_scale.h"
#include "desktop/window.h"
#include "sway_ipc.h"
#include "sway_tree.h"

WindowIdentity GetTopLevelWindowAt(Coord point) {
    JsonValue tree;
    if (!SwayIpcConfigured() || !GetSwayTree(tree)) return unknownWindow;
    return SwayWindowAt(tree, lx(point.x), ly(point.y));
}

// On sway an answer of no window (the focus on an empty workspace, or the
// tree unreadable) never matches the chat window.
WindowIdentity GetFocusedTopLevelWindow() {
    JsonValue tree;
    if (!SwayIpcConfigured() || !GetSwayTree(tree)) return unknownWindow;
    return SwayFocusedWindow(tree);
}

// Wayland has no integrity levels.
bool WindowRunsAtHigherIntegrity(Coord) { return false; }
