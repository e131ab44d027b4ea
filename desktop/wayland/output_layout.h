#pragma once
// The outputs in the compositor's logical layout: where a point lies, and the
// box around them all (the range of the virtual pointer's absolute motion).
#include "wayland_connection.h"

struct LayoutBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The output that shows the logical point; nullptr when none does.
const Output* OutputAt(const WaylandDesktop& desktop, int x, int y);
// The smallest box around every output; empty when there is none.
LayoutBox LayoutOf(const WaylandDesktop& desktop);
