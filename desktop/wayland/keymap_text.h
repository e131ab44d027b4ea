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
// The spare keys: this many codes from firstSpareKey on.
constexpr std::uint32_t firstSpareKey = 184;
constexpr std::size_t spareKeys = 64;

// The keymap text with the spare keys bound to keysyms in order (at most
// spareKeys of them); empty when xkbcommon refuses it. The modifier masks
// of Shift and Control in it are 1 and 4, as in every xkb keymap.
std::string KeymapText(const std::vector<std::uint32_t>& spareKeysyms);
// The keysym that types a character; 0 when there is none.
std::uint32_t KeysymOfCharacter(char32_t character);
constexpr std::uint32_t ShiftMask = 1;
constexpr std::uint32_t ControlMask = 4;
