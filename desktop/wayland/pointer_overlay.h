#pragma once
// Where the pointer is, read through a transparent surface on the overlay
// layer of every output: it exists only while it is asked, a few
// milliseconds, and is gone before the call returns.

struct OverlayPointer {
    bool seen = false;
    // Logical coordinates in the compositor's layout.
    int x = 0;
    int y = 0;
};

OverlayPointer PointerUnderOverlay();
// Moves the pointer by nothing, so that the compositor looks again at what
// lies under it; false when there is no virtual pointer.
bool NudgePointer();
