#pragma once
#include <windows.h>

#include <string>

// What the input box tells its parent window.
constexpr UINT InputSendRequested = WM_APP + 1;  // Enter was pressed
constexpr UINT InputClicked = WM_APP + 2;        // a left click in the box
constexpr UINT InputTypingStarted = WM_APP + 3;  // first character into an empty box

// A multi-line edit box in which Enter sends instead of breaking the line;
// a typed line feed still breaks it, so multi-line replies arrive intact.
HWND createInputBox(HWND parent, HFONT font);
// The box's text with "\r\n" turned back into "\n"; the box is emptied.
std::wstring takeInputText(HWND box);
