#pragma once
#include <windows.h>

#include <richedit.h>

#include <string>
#include <vector>

#include "chat_state.h"

// The chat window of the RichEdit family: what its modes change.
struct RichEditModes {
    bool paragraphMark = false;   // a copied message ends with its paragraph mark ("\r")
    bool dropInjected = false;    // injected clicks on the chat and injected keys while it is in front are dropped
    bool ctrlEnterSends = false;  // Ctrl+Enter sends and Enter breaks the line
};

struct RichEditChat {
    RichEditModes modes;
    std::wstring inboxDirectory;
    ChatLogFiles log;
    HWND window = nullptr;
    HWND view = nullptr;       // read-only RichEdit: one paragraph per message line
    HWND input = nullptr;      // RichEdit input box
    WNDPROC viewProc = nullptr;
    WNDPROC inputProc = nullptr;
    HFONT font = nullptr;
    bool typingNoticed = false;
    std::vector<CHARRANGE> incoming;  // the incoming messages' text, oldest first
    LONG lineHeight = 0;
};

// Fixed geometry, so that a harness can calibrate once.
constexpr int RichWindowWidth = 800;
constexpr int RichWindowHeight = 600;
constexpr RECT RichViewRect{0, 40, 800, 500};
constexpr RECT RichInputRect{12, 512, 788, 588};
constexpr COLORREF RichBackgroundColour = RGB(0xF5, 0xF5, 0xF5);
constexpr COLORREF RichIncomingColour = RGB(0xFF, 0xF0, 0xC0);
constexpr COLORREF RichSentColour = RGB(0xC8, 0xE6, 0xFF);

// Loads msftedit, opens the window at (0, 0) on top, and logs "ready" with
// the probe and input points. Returns nullptr on failure.
HWND openRichEditChat(HINSTANCE instance, RichEditChat& chat);
