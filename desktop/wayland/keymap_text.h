#pragma once
// The virtual keyboard's keymap, the program's own: the keys the chords need
// (Control, Shift, A, C, V, End, Delete, Return, Tab), and spare keys that a
// batch of typed characters is bound to. Compiled by xkbcommon, so that the
// compositor gets a complete, valid keymap.
#include <cstdint>
#include <string>
#include <vector>

// Linux input codes (xkb keycode - 8) of the fixed keys.
constexpr std::uint32_t EvdevControl = 29;
constexpr std::uint32_t EvdevShift = 42;
constexpr std::uint32_t EvdevReturn = 28;
constexpr std::uint32_t EvdevTab = 15;
constexpr std::uint32_t EvdevEnd = 107;
constexpr std::uint32_t EvdevDelete = 111;
constexpr std::uint32_t EvdevA = 30;
constexpr std::uint32_t EvdevC = 46;
constexpr std::uint32_t EvdevV = 47;
// The spare keys: the codes of the main block and the keypad that the fixed
// keys leave, for clients drop keys whose codes name media or system keys
// or none (Chromium does) whatever keysym the keymap gives them. No function
// key: a client may act on its code (F5 reloads a page).
constexpr std::uint32_t spareKeyCodes[] = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 31, 32, 33,
    34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 48, 49, 50, 51, 52, 53, 55, 57, 71, 72, 73, 74, 75, 76, 77, 78,
    79, 80, 81, 82, 83, 86, 98};
constexpr std::size_t spareKeys = sizeof spareKeyCodes / sizeof spareKeyCodes[0];

// The keymap text with the spare keys bound to keysyms in order (at most
// spareKeys of them); empty when xkbcommon refuses it. The modifier masks
// of Shift and Control in it are 1 and 4, as in every xkb keymap.
std::string KeymapText(const std::vector<std::uint32_t>& spareKeysyms);
// The keysym that types a character; 0 when there is none.
std::uint32_t KeysymOfCharacter(char32_t character);
constexpr std::uint32_t ShiftMask = 1;
constexpr std::uint32_t ControlMask = 4;
