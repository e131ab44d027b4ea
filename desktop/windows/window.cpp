// Which top-level window is where. Placeholder until the Win32 answers land.
#include "desktop/window.h"

WindowIdentity GetTopLevelWindowAt(Coord) { return unknownWindow; }
WindowIdentity GetFocusedTopLevelWindow() { return unknownWindow; }
