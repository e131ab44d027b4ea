#pragma once
#include <windows.h>

#include <string>

#include "chat_state.h"

// What the input box tells its parent window.
constexpr UINT InputSendRequested = WM_APP + 1;  // Enter was pressed
constexpr UINT InputClicked = WM_APP + 2;        // a left click in the box
constexpr UINT InputTypingStarted = WM_APP + 3;  // the first key typed since the last send

// The chat input box: typed characters are appended to chat.draft (line feeds
// included, so multi-line replies arrive intact), Backspace takes the last
// one back, and Enter asks the parent to send. It keeps up with synthetic
// typing of thousands of characters a second: appending costs no layout, and
// the box repaints at most every few milliseconds.
HWND createInputBox(HWND parent, ChatState& chat);
// The draft, which is emptied.
std::wstring takeInputText(HWND box, ChatState& chat);
