#pragma once
#include <windows.h>

#include <string>

// Replaces the clipboard's content with the text as CF_UNICODETEXT.
bool putOnClipboard(HWND owner, const std::wstring& text);
