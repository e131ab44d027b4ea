#pragma once

// A screen position in scaled coordinates: cursor coordinates multiplied by dpi.
struct Coord {
    int x = 0;
    int y = 0;
};

inline bool operator==(const Coord& a, const Coord& b) { return a.x == b.x && a.y == b.y; }
