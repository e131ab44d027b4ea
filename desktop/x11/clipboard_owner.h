#pragma once
// The clipboard owner: one background thread with its own connection, the
// program's only other thread, that owns CLIPBOARD after a write and serves
// its text to other programs.
#include <X11/Xlib.h>

#include <string>

// The text the program put on the clipboard, when the program still owns it
// (asked of the server through display, so a loss is seen at once).
bool ReadOwnClipboardText(Display* display, std::string& text);
