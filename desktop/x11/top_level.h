#pragma once
// Top-level windows, private to desktop/x11: the children of the root, which
// under a reparenting window manager are the frames around the applications.
#include <X11/Xlib.h>

// The child of the root that holds window (window itself when it is one);
// None for None, PointerRoot, the root itself, or a window that is gone.
Window TopLevelAncestor(Display* display, Window window);
// The window with the keyboard focus, or the top-level window under the
// pointer when the focus follows the pointer; None when no window has it.
Window KeyboardFocusWindow(Display* display);
