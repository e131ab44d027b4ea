#pragma once
// The turn between instances on one desktop, keyed by a text that names the
// desktop (the X server, or the Wayland compositor's socket). Each platform
// layer gives its key and what must settle before the turn goes back.
#include <string>

#include "desktop/desktop_turn.h"

bool JoinDesktopOfKey(const std::string& key);
DesktopTurn TakeDesktopTurnOfKey(const std::string& key, std::uint32_t limitMilliseconds);
// True when another instance holds a place on the keyed desktop now.
bool OthersOnTheDesktop(const std::string& key);
// Closes a taken turn's socket; nothing for a turn that was not taken.
void ReleaseDesktopTurn(DesktopTurn& turn);
// The key itself when it fits into a socket name with room to spare (64
// bytes), else a hash of it: the same in every build of the program.
std::string KeyThatFits(const std::string& key);
