#pragma once
#include "calibration_settings.h"
#include "responder_state.h"

// One pass: wait the interval; then send a held-back reply if there is one,
// or else sample the probe point and, when it shows the calibrated colour,
// copy the bubble's text, log it and answer a command.
void RunPollingPass(const CalibrationSettings& settings, ResponderState& state);
// Runs passes from a fresh state until the process is ended.
[[noreturn]] void RunPollingCycle(const CalibrationSettings& settings);
