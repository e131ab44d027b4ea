#pragma once
// Which top-level window is where: the guard that keeps replies inside the
// chat window compares these identities and never looks inside them.
#include <cstdint>

#include "coord.h"

using WindowIdentity = std::uint64_t;
// No window could be identified there (under XWayland, a Wayland-native window).
constexpr WindowIdentity unknownWindow = 0;

// What the desktop tells of its windows: where each lies and which has the
// keyboard focus (Windows, X11, sway), only which has the focus (wlroots
// compositors without sway's IPC), or neither.
enum class WindowKnowledge { placesAndFocus, focusOnly, none };
WindowKnowledge WhatTheDesktopTellsOfWindows();
// The top-level window under a point in scaled coordinates.
WindowIdentity GetTopLevelWindowAt(Coord point);
// The top-level window that has the keyboard focus.
WindowIdentity GetFocusedTopLevelWindow();
// Whether the process of the top-level window under a point runs at a higher
// integrity level than this program, or keeps its level from this program:
// the system then drops this program's synthetic input to it without an
// error. False where there is no such window or no such level (X11).
bool WindowRunsAtHigherIntegrity(Coord point);
