#pragma once
// Builds the two composed replies: the help text and the command list.

#include <string>

#include "reply/command_library.h"

std::string composeHelpReply();

// The list starts with the entry count plus the four built-in commands, then
// one line per library entry in key order, keys and values as stored.
std::string composeListReply(const CommandLibrary& passphraseMap);
