#pragma once
// Keycodes lent to the characters that the keymap lacks, and given back
// unchanged. SIGINT, SIGTERM and SIGHUP wait while they are lent, so that no
// ending of the program leaves the keyboard changed.
//
// The lent keys lie in one contiguous block of at most 64 keycodes, which one
// XChangeKeyboardMapping call rewrites. Keys of the block that a browser or a
// desktop acts on by the key itself, whatever its keysym (Reload, Paste, Back,
// power, volume, brightness and the like), keep their own keysyms: a character
// bound to them would be lost or set something off.
#include <X11/Xlib.h>
#include <signal.h>

#include <vector>

#include "keyboard_map.h"

struct BorrowedKeys {
    int firstKeycode = 0;
    int count = 0;                 // keycodes in the block
    std::vector<int> lentKeycodes;  // the ones that take characters, ascending
    std::vector<KeySym> original;  // the block's keysyms, map.symsPerKeycode for each key
    int width = 0;                 // map.symsPerKeycode
    bool lent = false;
    sigset_t savedSignalMask;
};

// The block with the most keys to lend: keys that are no modifier, carry no
// printable ASCII character nor any key the program presses (Return, End,
// Control, Shift, Tab), and no more than four keysyms (so that they come back
// exactly as they were). False when there is no key to lend.
bool ChooseBorrowedKeys(const KeyboardMap& map, BorrowedKeys& keys);
// Binds keysyms, two per lent key (first and second level), in one request;
// the first call holds back the signals.
bool BindBorrowedKeys(Display* display, BorrowedKeys& keys, const std::vector<KeySym>& keysyms);
// Whether SIGINT, SIGTERM or SIGHUP waits to end the program: typing stops
// early then, so that the keymap comes back and the program ends promptly.
bool EndingSignalPending();
// Gives the block its original keysyms back and lets the signals through.
bool RestoreBorrowedKeys(Display* display, BorrowedKeys& keys);
