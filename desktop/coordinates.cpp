// The process-wide scale factor and the conversions between cursor and
// scaled coordinates; the same on every platform.
#include <climits>

#include "display_scale.h"
#include "int_range.h"

float dpi = -1.0f;
float cachedScale = 0.0f;

static int scaleUp(int value) { return clampTruncateToInt(static_cast<float>(value) * dpi); }

// The cursor position that scaleUp takes to value, so that a position read and
// placed again lands where it was: plain truncation of value / dpi ends one
// pixel short of it for most positions at 125%, 150% and 175%. The quotient
// is at most one unit short of that position; where value is no scaled
// position at all (scaleUp skips some), the truncated quotient stays.
static int scaleDown(int value) {
    if (dpi == 0.0f) return value > 0 ? INT_MAX : value < 0 ? INT_MIN : 0;
    const int quotient = clampTruncateToInt(static_cast<float>(value) / dpi);
    if (scaleUp(quotient) == value) return quotient;
    if (quotient == INT_MAX || quotient == INT_MIN) return quotient;
    const int awayFromZero = value > 0 ? quotient + 1 : quotient - 1;
    return scaleUp(awayFromZero) == value ? awayFromZero : quotient;
}

int dx(int x) { return scaleUp(x); }
int dy(int y) { return scaleUp(y); }
int lx(int x) { return scaleDown(x); }
int ly(int y) { return scaleDown(y); }
