#pragma once
// The checks that keep the responder's clicks and keys inside the chat window
// it was calibrated on. Each compares a recorded window with the one there
// now; a recording of unknownWindow is not checked, nor a place where the
// desktop tells no places (the focus checks then keep the keys in the chat).
#include "calibration_settings.h"
#include "responder_state.h"

// The window under the probe point is still the recorded one.
bool ProbeWindowStays(const CalibrationSettings& settings, GuardWarnings& warned);
// The window under the input point is still the recorded one.
bool InputWindowStays(const CalibrationSettings& settings, GuardWarnings& warned);
// The recorded input window still has the keyboard focus.
bool FocusStays(const CalibrationSettings& settings, GuardWarnings& warned);
// The recorded message window has the keyboard focus, so a Ctrl+C reaches it.
bool MessageWindowFocused(const CalibrationSettings& settings, GuardWarnings& warned);
