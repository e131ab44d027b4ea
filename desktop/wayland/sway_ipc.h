#pragma once
// sway's IPC socket (SWAYSOCK): the window tree on a kept connection.
#include <cstdint>
#include <string>

#include "json_reader.h"

// Whether SWAYSOCK names a socket; the guard uses the tree only then.
bool SwayIpcConfigured();
// One GET_TREE; false when sway cannot be asked, or its answer is too large,
// late or no JSON.
bool GetSwayTree(JsonValue& tree);
// The raw exchange, for tests and figures: sends a message of type and
// returns the payload of the answer of the same type.
bool SwayRequest(std::uint32_t type, const std::string& payload, std::string& answer);
