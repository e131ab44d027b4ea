#pragma once
#include <string>

// "#RRGGBB" of the screen pixel at (x, y) in scaled coordinates,
// or "#ERROR" (no screen device context) or "#INVALID" (CLR_INVALID).
std::string GetPixelColorHex(int x, int y);
// One of the two error texts: no colour was read, so it matches nothing.
inline bool IsColourErrorText(const std::string& colour) { return colour == "#ERROR" || colour == "#INVALID"; }
// Whether a compositing manager runs, which may dim or fade the windows that
// do not have the focus and so change the colour at the probe point.
bool CompositingManagerRuns();
