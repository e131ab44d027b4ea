#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct Bubble {
    std::wstring text;
    bool incoming = true;
};

struct ChatLogFiles {
    HANDLE transcript = INVALID_HANDLE_VALUE;
    HANDLE events = INVALID_HANDLE_VALUE;
};

// Everything the one chat window knows; lives for the whole run.
struct ChatState {
    std::vector<Bubble> bubbles;  // oldest first; the newest is drawn at the bottom
    int selected = -1;            // bubble whose whole text is selected, or -1
    int clickCount = 0;           // clicks of the current multi-click run
    LONG lastClickTime = 0;
    POINT lastClick{};
    POINT lastMove{-1, -1};
    std::wstring draft;           // what the input box holds
    bool enterPressed = false;    // the next carriage return is Enter's own character
    bool typingNoticed = false;   // the first key since the last send was logged
    std::wstring inboxDirectory;
    ChatLogFiles log;
    HWND window = nullptr;
    HWND inputBox = nullptr;
    HFONT font = nullptr;
};
