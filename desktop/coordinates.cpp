// The process-wide scale factor and the conversions between cursor and
// scaled coordinates; the same on every platform.
#include <climits>

#include "display_scale.h"
#include "int_range.h"

float dpi = -1.0f;
float cachedScale = 0.0f;

static int scaleUp(int value) { return clampTruncateToInt(static_cast<float>(value) * dpi); }

static int scaleDown(int value) {
    if (dpi == 0.0f) return value > 0 ? INT_MAX : value < 0 ? INT_MIN : 0;
    return clampTruncateToInt(static_cast<float>(value) / dpi);
}

int dx(int x) { return scaleUp(x); }
int dy(int y) { return scaleUp(y); }
int lx(int x) { return scaleDown(x); }
int ly(int y) { return scaleDown(y); }
