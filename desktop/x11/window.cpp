// Which top-level window is where. Placeholder until the X11 answers land.
#include "desktop/window.h"

WindowIdentity GetTopLevelWindowAt(Coord) { return unknownWindow; }
WindowIdentity GetFocusedTopLevelWindow() { return unknownWindow; }
