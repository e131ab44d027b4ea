#pragma once
#include <windows.h>

// How the demo chat window calls the decoy program (tessuvo-decoy.exe): it
// finds the decoy's window by class and posts it this message.
constexpr const wchar_t* DecoyClassName = L"TessuvoDecoy";
constexpr UINT DecoyCalled = WM_APP + 7;

// The decoy's window, or nullptr when no decoy runs.
inline HWND findDecoy() { return FindWindowW(DecoyClassName, nullptr); }
