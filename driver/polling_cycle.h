#pragma once
#include "calibration_settings.h"
#include "reply/command_library.h"

// One pass: wait the interval, sample the probe point and, when it shows the
// calibrated colour, copy the bubble's text, log it and answer a command.
void RunPollingPass(const CalibrationSettings& settings, CommandLibrary& passphraseMap);
// Creates the command library and runs passes until the process is ended.
[[noreturn]] void RunPollingCycle(const CalibrationSettings& settings);
