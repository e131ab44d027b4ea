// Which top-level window is where, for the guard that keeps replies inside the
// chat window. An identity is the X id of the application's window (the one
// with WM_STATE), not of the frame around it: a window manager that restarts
// or is replaced gives every window a new frame, but the application's window
// keeps its id. Where no window manager runs it is the child of the root.
#include <vector>

#include "desktop/display_scale.h"
#include "desktop/window.h"
#include "top_level.h"
#include "x_connection.h"

static Atom wmStateAtom(Display* display) {
    static Atom atom = None;
    static Display* internedFor = nullptr;
    if (internedFor != display) {
        atom = XInternAtom(display, "WM_STATE", False);
        internedFor = display;
    }
    return atom;
}

static bool hasWmState(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, window, wmStateAtom(display), 0, 0, False, AnyPropertyType, &type,
                                    &format, &count, &after, &data);
    if (data != nullptr) XFree(data);
    return status == Success && type != None;
}

std::vector<Window> ChildrenOf(Display* display, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr) {
        result.assign(children, children + count);
    }
    if (children != nullptr) XFree(children);
    return result;
}

Window ClientWindowOf(Display* display, Window topLevel) {
    if (topLevel == None || hasWmState(display, topLevel)) return topLevel;
    std::vector<Window> children = ChildrenOf(display, topLevel);
    for (Window child : children) {
        if (hasWmState(display, child)) return child;
    }
    for (Window child : children) {
        for (Window grandchild : ChildrenOf(display, child)) {
            if (hasWmState(display, grandchild)) return grandchild;
        }
    }
    return topLevel;
}

static Window parentOf(Display* display, Window window) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // Fails (BadWindow, kept by the error handler) for a window destroyed meanwhile.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) parent = None;
    if (children != nullptr) XFree(children);
    return parent;
}

Window TopLevelAncestor(Display* display, Window window) {
    Window root = DefaultRootWindow(display);
    if (window == None || window == PointerRoot || window == root) return None;
    while (window != None) {
        Window parent = parentOf(display, window);
        if (parent == root) return window;
        window = parent;
    }
    return None;
}

// A Wayland-native window under XWayland is unknown at its point only.
WindowKnowledge WhatTheDesktopTellsOfWindows() { return WindowKnowledge::placesAndFocus; }

WindowIdentity GetTopLevelWindowAt(Coord point) {
    Display* display = SharedDisplay();
    if (display == nullptr) return unknownWindow;
    Window root = DefaultRootWindow(display);
    int rootX = 0;
    int rootY = 0;
    Window child = None;
    if (XTranslateCoordinates(display, root, root, lx(point.x), ly(point.y), &rootX, &rootY, &child) == 0) {
        return unknownWindow;
    }
    Window client = ClientWindowOf(display, child);
    TakeXError();  // a window destroyed meanwhile
    return client;
}

WindowIdentity GetFocusedTopLevelWindow() {
    Display* display = SharedDisplay();
    if (display == nullptr) return unknownWindow;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot sends the keys to whatever window comes under the pointer,
    // with no change of focus at all; None and the root have no window of
    // their own. None of them is the chat window having the focus.
    Window client = ClientWindowOf(display, TopLevelAncestor(display, focus));
    TakeXError();
    return client;
}

Window KeyboardFocusWindow(Display* display) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == PointerRoot) {
        Window root = None;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int buttons = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &focus, &rootX, &rootY, &windowX, &windowY,
                      &buttons);
    }
    return focus == DefaultRootWindow(display) ? None : focus;
}

// X11 has no integrity levels: every client's input reaches every window.
bool WindowRunsAtHigherIntegrity(Coord) { return false; }
