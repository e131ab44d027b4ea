/*
 * Both functions walk desktop.outputs afresh on each call, so the answers follow its current
 * contents.
 */
#include "output_layout.h"

#include <algorithm>
#include <climits>

const Output* OutputAt(const WaylandDesktop& desktop, int x, int y) {
    for (const auto& output : desktop.outputs) {
        // Right and bottom edges are exclusive: an output at 0 of width 1920 holds x 1919, not
        // 1920.
        if (x >= output->left() && y >= output->top() && x - output->left() < output->logicalWidth() &&
            y - output->top() < output->logicalHeight()) {
            return output.get();
        }
    }
    return nullptr;
}

LayoutBox LayoutOf(const WaylandDesktop& desktop) {
    if (desktop.outputs.empty()) return LayoutBox{};
    // The first output replaces these extremes; with none, the subtraction below would overflow.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const auto& output : desktop.outputs) {
        left = std::min(left, output->left());
        top = std::min(top, output->top());
        right = std::max(right, output->left() + output->logicalWidth());
        bottom = std::max(bottom, output->top() + output->logicalHeight());
    }
    return LayoutBox{left, top, right - left, bottom - top};
}
