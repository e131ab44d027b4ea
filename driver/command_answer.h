#pragma once
// Answering a command that a pass read (or kept, or held back): one
// evaluation per message, and its reply sent once the box shows it.
#include <string>

#include "calibration_settings.h"
#include "responder_state.h"

// The message read is a command. It is evaluated and answered, unless it is
// the command of the reply not yet seen and the input box still holds that
// reply (Enter did not send it), or the input box cannot be used now (the
// command is kept). logged: its lines are on the console already.
void HandleCommand(const CalibrationSettings& settings, ResponderState& state, const std::string& message,
                   bool logged);
// The reply stopped on an earlier pass goes out, its command not evaluated again.
void SendHeldBackReply(const CalibrationSettings& settings, ResponderState& state);
