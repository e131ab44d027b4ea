#pragma once
#include <cstdint>
#include <string>

#include "desktop/coord.h"

// Moves the cursor to position, waits pauseMilliseconds, then clicks once.
void ClickAt(Coord position, std::uint32_t pauseMilliseconds);
// Clicks into the chat input box, types text and presses Enter.
void SendChatLine(Coord inputCoord, const std::string& text);
