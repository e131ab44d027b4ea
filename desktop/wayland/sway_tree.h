#pragma once
// The windows in sway's tree (GET_TREE): which one shows at a point, and which
// one has the keyboard focus. An identity joins the node's id and its
// process id, so that a node id reused by another window does not match.
#include <cstdint>

#include "json_reader.h"

using SwayWindow = std::uint64_t;  // 0: none

// The visible window at the point in layout coordinates: a fullscreen one
// first, then the floating ones (the last drawn on top), then the tiled one.
SwayWindow SwayWindowAt(const JsonValue& tree, int x, int y);
// The window whose node has the focus; 0 when the focus is on no window (an
// empty workspace, say).
SwayWindow SwayFocusedWindow(const JsonValue& tree);
