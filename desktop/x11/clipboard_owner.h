#pragma once
// The clipboard owner: one background thread with its own connection, the
// program's only other thread, that owns CLIPBOARD after a write and serves
// its text to other programs.
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

// The text the program put on the clipboard, when the program still owns it
// (asked of the server through display, so a loss is seen at once).
bool ReadOwnClipboardText(Display* display, std::string& text);

// The text of CopyTextToClipboard (the placeholder) is refused, from now on
// and while window exists, to text requests of the windows of its client
// (mask: the connection's resource mask); other requestors and the program's
// own reads get it as before.
void KeepOwnTextFromChatClient(Window window, XID mask);

// For pasting: handing the owner a text, taking the previous one back, and
// watching who asks for it.
using ClipboardText = std::shared_ptr<const std::string>;
using ClipboardClock = std::chrono::steady_clock;
// What the program owns on the clipboard now; nullptr when it owns nothing.
ClipboardText OwnedClipboardText();
// Puts text on the clipboard; nullptr gives the clipboard up. True when the
// owner thread has done so (for a text: when the program owns the clipboard).
bool PutClipboardText(const ClipboardText& text);
// Puts text on the clipboard (nullptr: gives it up) once quiet has passed with
// no request for the current one (at most a few seconds): a client may still
// be reading the current text. Until then OwnedClipboardText gives it and a
// read of the program's own text puts it on at once; a write, or another
// program taking the clipboard, cancels it.
void PutClipboardTextWhenQuiet(const ClipboardText& text, ClipboardClock::duration quiet);
// Waits until a text that PutClipboardTextWhenQuiet deferred is on the
// clipboard, or cancelled (a few seconds at most).
void WaitForDeferredClipboardText();
// Waits until a window for which fromClient holds has been given the text
// put last (not just its TARGETS), or until the deadline; true when one has.
bool WaitForClipboardRequest(const std::function<bool(Window)>& fromClient, ClipboardClock::time_point deadline);
// Puts a text that PutClipboardTextWhenQuiet deferred on the clipboard now,
// or once quiet has passed with no request.
void PutDeferredClipboardTextNow();
void PutDeferredClipboardTextWhenQuiet(ClipboardClock::duration quiet);
// Waits until quiet has passed since the last request for the program's text
// (or the last piece of a large one), or until the deadline.
void WaitForClipboardQuiet(ClipboardClock::duration quiet, ClipboardClock::time_point deadline);
