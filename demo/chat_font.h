#pragma once
#include <windows.h>

// The first installed face that has Chinese glyphs, or a default face.
const wchar_t* chatFontFace();
// That face at the chat windows' text size.
HFONT createChatFont();
