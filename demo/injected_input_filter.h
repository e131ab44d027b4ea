#pragma once
#include <windows.h>

#include "chat_state.h"

// Low-level mouse and keyboard hooks that drop injected input meant for the
// chat, as Windows does for a window above the sender's integrity level:
// injected button events over the window and injected keys while it is in
// front. The sender's SendInput still succeeds. Each dropped event is logged
// ("dropped-click" x,y or "dropped-key" virtual key). Returns false when a
// hook could not be set.
bool startDroppingInjectedInput(HWND window, const ChatLogFiles& log);
void stopDroppingInjectedInput();
