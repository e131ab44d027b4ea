#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "coord.h"
#include "wide_text.h"

// Virtual-key codes the driver needs, so it never includes a platform header.
constexpr std::uint16_t KeyReturn = 0x0D;
constexpr std::uint16_t KeyControl = 0x11;
constexpr std::uint16_t KeyEnd = 0x23;
constexpr std::uint16_t KeyC = 0x43;
constexpr std::uint16_t KeyA = 0x41;
constexpr std::uint16_t KeyV = 0x56;
constexpr std::uint16_t KeyDelete = 0x2E;

void MoveMouseTo(int x, int y);
// MoveMouseTo without its console line, for moves the operator did not ask for.
bool PlaceCursor(int x, int y);
// The click and key operations: false when the desktop refused their input.
bool SimulateMouseClick();
void MouseLeftDown();
void MouseLeftUp();
Coord GetCurrentMouseCoord();
// Clicks at one place closer together than this make one multiple click.
std::uint32_t GetDoubleClickMilliseconds();
bool SimulateKeyPress(std::uint16_t vkCode, bool extended);
bool SimulateHotkey(std::uint16_t vk1, std::uint16_t vk2);
WideString UTF8ToWide(const std::string& utf8Str);
void SendUnicodeTextW(const WideString& text);
void SendUnicodeText(const std::string& utf8Text);
// Asked before every batch of typed keys; typing stops at the first false.
using TypingGuard = std::function<bool()>;
// SendUnicodeText that asks mayGoOn before each batch. False when the guard
// stopped it or the desktop refused a batch (typing stops there), so that the
// caller neither sends nor counts the text as typed.
bool SendUnicodeTextGuarded(const std::string& utf8Text, const TypingGuard& mayGoOn);
// The driver copied the input box back after SendUnicodeTextGuarded: whether
// the box showed the text. Where the text went in by pasting, the client has
// then read the paste.
void InputBoxReadBack(bool showedTheText);
Coord calculateOffsetCoord(int x, int y, int angle, double distance);
