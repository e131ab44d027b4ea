#pragma once
#include <string>

// "#RRGGBB" of the screen pixel at (x, y) in scaled coordinates,
// or "#ERROR" (no screen device context) or "#INVALID" (CLR_INVALID).
std::string GetPixelColorHex(int x, int y);
// One of the two error texts: no colour was read, so it matches nothing.
inline bool IsColourErrorText(const std::string& colour) { return colour == "#ERROR" || colour == "#INVALID"; }
// Why the last colour read gave an error text, as far as the desktop layer can
// tell: the operator is told what to do about it.
enum class ColourReadFailure {
    unexplained,          // e.g. the point lies off the screen: place the pointer again
    nativeWaylandWindow,  // a Wayland session runs: its native windows are out of this program's reach
};
ColourReadFailure WhyNoColourWasRead();
// Whether a compositing manager runs, which may dim or fade the windows that
// do not have the focus and so change the colour at the probe point.
bool CompositingManagerRuns();
