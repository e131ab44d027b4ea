// Which top-level window is where, for the guard that keeps replies inside the
// chat window. An identity is the X id of a child of the root.
#include "desktop/display_scale.h"
#include "desktop/window.h"
#include "top_level.h"
#include "x_connection.h"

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
    return child;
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
    Window topLevel = TopLevelAncestor(display, focus);
    TakeXError();
    return topLevel;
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
