#pragma once
#include <string>

// Runs command through the command interpreter, reports its last output line
// and exit status on standard output; true when the status is 0.
bool readCommandOutput(const std::string& command);
