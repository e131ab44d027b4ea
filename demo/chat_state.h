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

// Behaviours of real chat clients that make the responder's job harder,
// each switched on by a command-line flag.
struct ChatModes {
    bool slowCopy = false;   // the copy lands 300-900 ms after Ctrl+C; now and then the selection stalls
    bool lateCopy = false;   // every other copy lands 1.2-1.5 s after Ctrl+C; a selection covers the whole bubble
    bool hover = false;      // the bubble under the pointer changes colour
    bool plainView = false;  // sent messages look like incoming ones, on the left
    bool callDecoy = false;  // the pointer or a click in the input box calls the decoy to the foreground
    bool dropKeys = false;   // every second filling of the input box loses one typed character
};

// Everything the one chat window knows; lives for the whole run.
struct ChatState {
    ChatModes modes;
    int hovered = -1;             // bubble under the pointer (hover mode), or -1
    std::wstring pendingCopy;     // what a slow copy will put on the clipboard
    unsigned random = 1;          // the slow copy's delays
    unsigned copies = 0;          // Ctrl+C presses with a selection (late-copy mode)
    std::vector<Bubble> bubbles;  // oldest first; the newest is drawn at the bottom
    int selected = -1;            // bubble whose whole text is selected, or -1
    int clickCount = 0;           // clicks of the current multi-click run
    LONG lastClickTime = 0;
    POINT lastClick{};
    POINT lastMove{-1, -1};
    std::wstring draft;           // what the input box holds
    bool enterPressed = false;    // the next carriage return is Enter's own character
    bool typingNoticed = false;   // the first key since the last send was logged
    bool draftSelected = false;   // Ctrl+A selected the whole draft
    unsigned fillings = 0;        // times the empty box began to take typed text (drop-keys mode)
    unsigned filled = 0;          // characters typed into the box since it was last empty
    std::wstring inboxDirectory;
    ChatLogFiles log;
    HWND window = nullptr;
    int left = 0;                 // the window's left edge on the screen
    std::wstring title;           // shown in the header; empty: the demo's own
    HWND inputBox = nullptr;
    HFONT font = nullptr;
};
