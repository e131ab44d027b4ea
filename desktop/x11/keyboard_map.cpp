/*
 * Copies the server's keysym table and modifier list into a KeyboardMap and answers lookups from
 * that copy, without another request. ReadKeyboardMap must have returned true first, because the
 * other functions index the vectors it fills. The keysyms lie in one flat vector, a row of
 * symsPerKeycode entries for each keycode from minKeycode on.
 */
#include "keyboard_map.h"

bool ReadKeyboardMap(Display* display, KeyboardMap& map) {
    XDisplayKeycodes(display, &map.minKeycode, &map.maxKeycode);
    int count = map.maxKeycode - map.minKeycode + 1;
    if (count <= 0) return false;
    int perKeycode = 0;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(map.minKeycode), count, &perKeycode);
    if (syms == nullptr || perKeycode <= 0) {
        if (syms != nullptr) XFree(syms);
        return false;
    }
    map.symsPerKeycode = perKeycode;
    map.syms.assign(syms, syms + static_cast<std::size_t>(count) * static_cast<std::size_t>(perKeycode));
    XFree(syms);

    map.modifierKeys.assign(static_cast<std::size_t>(count), false);
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    if (modifiers == nullptr) return false;
    // Eight modifiers with max_keypermod keycodes each; unused entries are 0, which the range test
    // drops.
    for (int i = 0; i < 8 * modifiers->max_keypermod; ++i) {
        int keycode = modifiers->modifiermap[i];
        if (keycode >= map.minKeycode && keycode <= map.maxKeycode) {
            map.modifierKeys[static_cast<std::size_t>(keycode - map.minKeycode)] = true;
        }
    }
    XFreeModifiermap(modifiers);
    return true;
}

KeySym KeysymAt(const KeyboardMap& map, int keycode, int column) {
    if (keycode < map.minKeycode || keycode > map.maxKeycode || column < 0 || column >= map.symsPerKeycode) {
        return NoSymbol;
    }
    // With minKeycode 8 and 4 columns, keycode 10 in column 1 is entry (10 - 8) * 4 + 1 = 9.
    return map.syms[static_cast<std::size_t>((keycode - map.minKeycode) * map.symsPerKeycode + column)];
}

bool IsModifierKeycode(const KeyboardMap& map, int keycode) {
    if (keycode < map.minKeycode || keycode > map.maxKeycode) return false;
    return map.modifierKeys[static_cast<std::size_t>(keycode - map.minKeycode)];
}

bool FindKey(const KeyboardMap& map, KeySym keysym, bool allowModifiers, KeyCode& keycode, bool& shifted) {
    // Columns form the outer loop, so a key that gives the keysym unshifted wins over a lower
    // keycode that needs Shift.
    for (int column = 0; column < 2 && column < map.symsPerKeycode; ++column) {
        for (int code = map.minKeycode; code <= map.maxKeycode; ++code) {
            if (!allowModifiers && IsModifierKeycode(map, code)) continue;
            if (KeysymAt(map, code, column) == keysym) {
                keycode = static_cast<KeyCode>(code);
                shifted = column == 1;
                return true;
            }
        }
    }
    return false;
}
