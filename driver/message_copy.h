#pragma once
// The copy gesture: a triple click selects the newest bubble, Ctrl+C copies it.
#include "calibration_settings.h"
#include "responder_state.h"

enum class CopyOutcome {
    copied,          // the clipboard changed: it holds what the gesture copied
    notCopied,       // the clipboard did not change within the wait: nothing to read
    cannotTell,      // the platform gives no change count: read it as it is
    chatNotInFront,  // another window had the focus: no Ctrl+C was sent
};

// The triple click comes no sooner than the double-click time after the last
// click at the probe, so that it never joins that one to a quadruple click.
CopyOutcome CopyMessageAt(const CalibrationSettings& settings, ResponderState& state);
// One click at the probe clears the selection a gesture left on the bubble.
void ClearSelectionAtTheProbe(const CalibrationSettings& settings, ResponderState& state);
