#pragma once
// Reading the chat input box back: what a reply put there is copied out of
// the box and compared with the reply before Enter, and again when the
// reply's command comes back, to tell whether Enter sent it.
#include <string>

#include "calibration_settings.h"
#include "responder_state.h"

enum class BoxReading {
    copied,      // text holds what the box held ("" for an empty box)
    unreadable,  // the clipboard could not be read (its error is printed): nothing is known
    refused,     // a focus check or the desktop stopped it: nothing is known
    cannotTell,  // the platform gives no clipboard change count: not read
};

struct BoxContent {
    BoxReading reading = BoxReading::cannotTell;
    std::string text;
};

// With the focus in the box: Ctrl+A, Ctrl+C, each after the focus check, and
// the caret to the end of the text, so that no selection is left for what
// comes next to replace. The clipboard ends with the placeholder on it.
// typedBefore is what was just put into the box: the copy comes after it.
// clientCopyMs is the longest the client has taken to copy a message.
BoxContent CopyTheInputBox(const CalibrationSettings& settings, GuardWarnings& warned,
                           const std::string& typedBefore = {}, std::uint32_t clientCopyMs = 0);
// Whether the box shows text, leaving aside the control characters (line
// breaks among them) that a box drops or adds, and white space at the end.
bool BoxShows(const std::string& box, const std::string& text);
// Ctrl+A, Delete, each after the focus check; false when one was stopped.
bool EmptyTheInputBox(const CalibrationSettings& settings, GuardWarnings& warned);
