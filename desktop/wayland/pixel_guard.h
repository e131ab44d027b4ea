#pragma once
// Compositors may draw the cursor into the frames that screencopy copies
// (headless sway does): the pointer must not rest on a pixel when it is read.

// Where the pointer is, as far as this program knows: where it put it last,
// or where the calibration overlay saw it. known is false before either.
struct KnownPointer {
    bool known = false;
    int x = 0;
    int y = 0;
};
KnownPointer& PointerAsKnown();

// Moves the pointer away first when it is known to be near the logical point
// (x, y), and waits for the client under it to drop a hover highlight.
void KeepThePointerOffThePixel(int x, int y);
