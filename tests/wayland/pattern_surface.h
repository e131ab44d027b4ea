#pragma once
// A surface of the test's own on sway's top layer over the whole output,
// filled with a pattern whose every logical pixel has a colour of its own
// (at scale 2 its four device pixels differ, the top-left one carrying the
// colour), on a connection of its own.
#include <cstdint>
#include <string>

struct PatternSurface;

// Shows the pattern at the output's current scale; nullptr when it cannot.
PatternSurface* ShowPattern(int scale);
void HidePattern(PatternSurface* surface);
// "#RRGGBB" the pattern has at the logical point.
std::string PatternColourAt(int x, int y);
