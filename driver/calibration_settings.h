#pragma once
#include <cstdint>
#include <string>

#include "desktop/coord.h"

// What the start-up dialogue recorded, handed to the polling cycle and left
// unchanged for the whole run.
struct CalibrationSettings {
    Coord messageCoord;             // lower-left blank corner of the newest incoming bubble
    std::string messageCoordColor;  // colour text there at calibration, an error text included
    Coord inputCoord;               // a point inside the chat input box
    std::int32_t intervalTime = 0;  // polling interval in milliseconds, never negative
};
