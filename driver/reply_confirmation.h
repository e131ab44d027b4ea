#pragma once
// Whether a reply that Enter sent has reached the chat: the chat adds the
// reply below the newest bubble, so the probe stops showing the bubble's
// colour for a moment at least; or a later copy reads the reply itself.
#include <string>

#include "calibration_settings.h"
#include "responder_state.h"

// An error text is no colour: it never counts as the bubble's.
bool ShowsTheBubbleColour(const CalibrationSettings& settings);
// The polling interval. For up to a second after the Enter of a reply not
// yet seen, the probe is sampled in short steps meanwhile.
void WaitTheInterval(const CalibrationSettings& settings, ResponderState& state);
// The chat showed the reply: it went out.
void ReplySeen(ResponderState& state);
// A client may show the responder's own reply where incoming messages show;
// answering it could answer itself for ever. A selection may add line breaks.
bool IsOwnLastReply(const std::string& message, const ResponderState& state);
// The same message, leaving aside line breaks that a selection adds at its end.
bool SameMessage(const std::string& one, const std::string& other);
