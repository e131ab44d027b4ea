#pragma once
// The program's virtual keyboard, made on first use and kept for the run: the
// seat then has a keyboard, without which Chromium ignores chords.
#include <cstdint>
#include <vector>

// Gives the keyboard the program's keymap with the spare keys bound to the
// keysyms (none: the chords' keymap); false when there is no keyboard.
bool UseKeymap(const std::vector<std::uint32_t>& spareKeysyms);
// One press or release of a key by its Linux input code, with the modifier
// mask that holds after it; false when there is no keyboard.
bool SendKey(std::uint32_t evdev, bool press, std::uint32_t modifiersAfter);
// Waits until the compositor has handled everything sent.
void SyncKeyboard();
