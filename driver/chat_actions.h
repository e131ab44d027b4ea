#pragma once
#include <cstdint>
#include <optional>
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
// pauseMilliseconds, or longer: until the double-click time has passed since
// lastClickMs (none: no click there yet), for the next click not to join it.
std::uint32_t PauseOutsideTheDoubleClickTime(const std::optional<std::uint64_t>& lastClickMs,
                                             std::uint32_t pauseMilliseconds);

// Moves to the input point and clicks there once the window under it is
// checked, giving the chat the moment it takes to come to the front. A click
// there also clears what a copy gesture selected in the message list. False
// when the check stopped it (the pointer then rests there) or the click was
// refused.
// Two clicks there never join into a double click: the second waits out the
// double-click time since the first.
bool ClickIntoTheInputBox(const CalibrationSettings& settings, ResponderState& state);

enum class LineSent {
    sent,        // the box showed the text, and Enter was pressed
    stopped,     // a check or the desktop stopped it: no Enter
    incomplete,  // put in twice, the box never showed the text: no Enter
};
// Clicks into the chat input box, empties it first when emptyBoxFirst (of what
// an earlier, stopped typing left there), puts text in and reads the box back;
// when it differs from text, empties the box and puts text in once more. Enter
// goes only when the box shows text (or the platform cannot tell). The window
// under the input point is checked before the click, the focus before every
// key after it.
LineSent SendChatLineGuarded(const CalibrationSettings& settings, ResponderState& state, const std::string& text,
                             bool emptyBoxFirst);
