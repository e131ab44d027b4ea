#pragma once
// Which top-level window is where: the guard that keeps replies inside the
// chat window compares these identities and never looks inside them.
#include <cstdint>

#include "coord.h"

using WindowIdentity = std::uint64_t;
// No window could be identified there (under XWayland, a Wayland-native window).
constexpr WindowIdentity unknownWindow = 0;

// The top-level window under a point in scaled coordinates.
WindowIdentity GetTopLevelWindowAt(Coord point);
// The top-level window that has the keyboard focus.
WindowIdentity GetFocusedTopLevelWindow();
