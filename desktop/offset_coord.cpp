// A point at a given angle and distance from another; angle 0 points up and
// angles turn clockwise on a screen whose y grows downward.
#include <cmath>

#include "input.h"
#include "int_range.h"

Coord calculateOffsetCoord(int x, int y, int angle, double distance) {
    double radians = static_cast<double>(angle) * 3.141592653589793 / 180.0;
    double offsetX = std::sin(radians) * distance;
    double offsetY = std::cos(radians) * distance;
    return Coord{clampTruncateToInt(std::round(x + offsetX)), clampTruncateToInt(std::round(y - offsetY))};
}
