#pragma once
#include <optional>

#include "calibration_settings.h"

// The exit status of a run whose dialogue failed.
constexpr int startupFailureExitStatus = 3;

// Prints "[INFO]倒计时：N" for N = seconds down to 1, one second apart, then an
// empty line. The caller takes its reading right afterwards.
void CountDown(int seconds);

// Console code page, banner, display scale, and the calibration dialogue up to
// the hand-over to the polling cycle. Empty when the interval entered cannot be
// used; the failure has then been reported and its key wait is done.
// otherInstancesRun: another instance already runs on the desktop, and the
// operator is told that they take turns.
std::optional<CalibrationSettings> RunStartupDialogue(bool otherInstancesRun = false);
