#pragma once
#include <string>

// "#RRGGBB" of the screen pixel at (x, y) in scaled coordinates,
// or "#ERROR" (no screen device context) or "#INVALID" (CLR_INVALID).
std::string GetPixelColorHex(int x, int y);
// One of the two error texts: no colour was read, so it matches nothing.
inline bool IsColourErrorText(const std::string& colour) { return colour == "#ERROR" || colour == "#INVALID"; }
