#pragma once
#include <windows.h>

#include "chat_state.h"

constexpr UINT_PTR InboxTimer = 1;
constexpr UINT InboxPollMilliseconds = 20;
constexpr UINT_PTR SlowCopyTimer = 2;

// Registers the class and opens the window at the fixed position
// (chat.left, 0), on top of every other window; the probe and input points
// it logs are screen ones. Returns nullptr on failure.
HWND openChatWindow(HINSTANCE instance, ChatState& chat);
