#pragma once
#include <cstdint>
#include <string>

#include "calibration_settings.h"
#include "responder_state.h"

// Moves the cursor to position, waits pauseMilliseconds, then clicks once.
// False when the desktop refused the click.
bool ClickAt(Coord position, std::uint32_t pauseMilliseconds);
// The platform activates the window under a click a moment after the click is
// sent: waits in 10 ms steps, up to limitMilliseconds, for window to have the
// focus (not at all for unknownWindow). Returns the time waited.
std::uint32_t AllowTheClickToActivate(WindowIdentity window, std::uint32_t limitMilliseconds);
// Clicks into the chat input box, empties it first when emptyBoxFirst (of what
// an earlier, stopped typing left there), types text and presses Enter. The
// window under the input point is checked before the click, the focus before
// every key after it. False when a check stopped it or the desktop refused a
// click or key of it: Enter was not pressed.
bool SendChatLineGuarded(const CalibrationSettings& settings, GuardWarnings& warned, const std::string& text,
                         bool emptyBoxFirst);
