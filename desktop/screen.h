#pragma once
#include <string>

// "#RRGGBB" of the screen pixel at (x, y) in scaled coordinates,
// or "#ERROR" (no screen device context) or "#INVALID" (CLR_INVALID).
std::string GetPixelColorHex(int x, int y);
