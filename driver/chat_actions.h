#pragma once
#include <cstdint>
#include <string>

#include "calibration_settings.h"
#include "responder_state.h"

// Moves the cursor to position, waits pauseMilliseconds, then clicks once.
void ClickAt(Coord position, std::uint32_t pauseMilliseconds);
// Clicks into the chat input box, empties it first when emptyBoxFirst (of what
// an earlier, stopped typing left there), types text and presses Enter. The
// window under the input point is checked before the click, the focus before
// every key after it. False when a check stopped it: Enter was not pressed.
bool SendChatLineGuarded(const CalibrationSettings& settings, GuardWarnings& warned, const std::string& text,
                         bool emptyBoxFirst);
