#pragma once
// A snapshot of the core keyboard mapping, taken at the start of each typed
// text so that the lookups do not depend on Xlib's cache.
#include <X11/Xlib.h>

#include <vector>

struct KeyboardMap {
    int minKeycode = 0;
    int maxKeycode = 0;
    int symsPerKeycode = 0;
    std::vector<KeySym> syms;        // symsPerKeycode entries for each keycode
    std::vector<bool> modifierKeys;  // by keycode - minKeycode
};

bool ReadKeyboardMap(Display* display, KeyboardMap& map);
KeySym KeysymAt(const KeyboardMap& map, int keycode, int column);
bool IsModifierKeycode(const KeyboardMap& map, int keycode);
// The key that gives keysym on its first or second level; shifted tells which.
// Modifier keys are left out unless allowModifiers. False when no key has it.
bool FindKey(const KeyboardMap& map, KeySym keysym, bool allowModifiers, KeyCode& keycode, bool& shifted);
