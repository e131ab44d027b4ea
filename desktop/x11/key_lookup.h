#pragma once
#include <X11/Xlib.h>

#include <cstdint>

// The keysym of a driver virtual-key code (letters, digits, Enter, Ctrl, End
// and the other named keys); NoSymbol for a code without an X equivalent.
KeySym KeysymForVirtualKey(std::uint16_t vkCode);
