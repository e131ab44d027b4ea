#pragma once
// Top-level windows, private to desktop/x11: the children of the root, which
// under a reparenting window manager are the frames around the applications,
// and the applications' own windows inside them.
#include <X11/Xlib.h>

#include <vector>

// The child of the root that holds window (window itself when it is one);
// None for None, PointerRoot, the root itself, or a window that is gone.
Window TopLevelAncestor(Display* display, Window window);
// The children of window, bottom first; none when it is gone.
std::vector<Window> ChildrenOf(Display* display, Window window);
// The application's window for a child of the root: itself, or under a
// window manager the window inside its frame that carries WM_STATE (at most
// two levels down, as window managers nest it). The child itself where none
// carries it, as where no window manager runs.
Window ClientWindowOf(Display* display, Window topLevel);
// The window with the keyboard focus, or the top-level window under the
// pointer when the focus follows the pointer; None when no window has it.
Window KeyboardFocusWindow(Display* display);
