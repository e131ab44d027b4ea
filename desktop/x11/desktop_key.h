#pragma once
// Which X server a display name reaches, as one key for all the names of it.
#include <string>
#include <string_view>

// ":0", ":0.1" and "unix:0" reach the same server and give the same key; the
// screen number does not count. A key of more than 64 bytes is shortened to
// a hash of it, so that it fits into a socket name.
std::string DesktopKeyOfDisplayName(std::string_view displayName);
