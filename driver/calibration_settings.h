#pragma once
#include <cstdint>
#include <string>

#include "desktop/coord.h"
#include "desktop/window.h"

// What the start-up dialogue recorded, handed to the polling cycle and left
// unchanged for the whole run.
struct CalibrationSettings {
    Coord messageCoord;             // lower-left blank corner of the newest incoming bubble
    std::string messageCoordColor;  // colour text there at calibration, an error text included
    Coord inputCoord;               // a point inside the chat input box
    std::int32_t intervalTime = 0;  // polling interval in milliseconds, never negative
    // The top-level windows under the two points when each was recorded;
    // unknownWindow where none could be identified (then not checked).
    WindowIdentity messageWindow = unknownWindow;
    WindowIdentity inputWindow = unknownWindow;
    // False where the desktop tells only which window has the focus: both
    // recordings are then the window that a click into the input box brought
    // to the front, checked at the focus checks only.
    bool windowPlacesKnown = true;
};
