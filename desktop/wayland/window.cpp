// Which window is where, for the guard that keeps replies inside the chat
// window: sway's tree where SWAYSOCK names its socket. Other wlroots
// compositors tell no client what lies under a point; their toplevel list
// tells which window is activated, which is enough for the focus checks.
#include "desktop/display_scale.h"
#include "desktop/window.h"
#include "foreign_toplevels.h"
#include "sway_ipc.h"
#include "sway_tree.h"

WindowKnowledge WhatTheDesktopTellsOfWindows() {
    if (SwayIpcConfigured()) return WindowKnowledge::placesAndFocus;
    return ForeignToplevelsOffered() ? WindowKnowledge::focusOnly : WindowKnowledge::none;
}

WindowIdentity GetTopLevelWindowAt(Coord point) {
    JsonValue tree;
    if (!SwayIpcConfigured() || !GetSwayTree(tree)) return unknownWindow;
    return SwayWindowAt(tree, lx(point.x), ly(point.y));
}

// On sway an answer of no window (the focus on an empty workspace, or the
// tree unreadable) never matches the chat window.
WindowIdentity GetFocusedTopLevelWindow() {
    if (!SwayIpcConfigured()) return ActivatedForeignToplevel();
    JsonValue tree;
    if (!GetSwayTree(tree)) return unknownWindow;
    return SwayFocusedWindow(tree);
}

// Wayland has no integrity levels.
bool WindowRunsAtHigherIntegrity(Coord) { return false; }
