/*
 * Runs the chat window: it shows messages taken from the inbox directory, sends what the input box
 * holds, and answers triple clicks and Ctrl+C with a selection and a copy. All of it happens in
 * the window procedure, on the thread that created the window, so the state needs no lock. The
 * procedure finds the ChatState through the window's user data, so that object must outlive the
 * window. One timer polls the inbox and another finishes delayed copies; mouse, key and input-box
 * messages drive the rest.
 */
#include "chat_window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bubble_layout.h"
#include "chat_log.h"
#include "clipboard_copy.h"
#include "inbox.h"
#include "input_box.h"
#include "text_convert.h"

static ChatState& chatOf(HWND window) {
    return *reinterpret_cast<ChatState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Seven characters and the terminator fill the array exactly; HoverIncomingColour, for one,
// becomes #E3EEFA.
static std::string colourText(COLORREF colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

// Paints at once, so that the probe pixel is right before anything is logged.
static void repaintNow(HWND window) {
    // UpdateWindow sends WM_PAINT straight to the window procedure, where a queued paint would
    // wait behind other messages.
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

static void addBubble(ChatState& chat, Bubble bubble) {
    logMessage(chat.log, bubble);
    chat.bubbles.push_back(std::move(bubble));
    // A long session keeps what fits on the screen and a margin.
    constexpr size_t kept = 200;
    if (chat.bubbles.size() > kept) {
        const int dropped = static_cast<int>(chat.bubbles.size() - kept);
        chat.bubbles.erase(chat.bubbles.begin(), chat.bubbles.begin() + dropped);
        // The selection is an index, so it must move with its bubble: with one dropped, 5 becomes
        // 4, while 0 was the dropped bubble itself and becomes -1. The hovered index is worked out
        // again by the callers through hoverChanged.
        chat.selected = chat.selected >= dropped ? chat.selected - dropped : -1;
    }
}

// The bubble under the pointer, when the pointer is over the message area.
static int bubbleUnderPointer(HWND window, const ChatState& chat) {
    POINT cursor{};
    // The pointer may be inside the window's area but over a child or another window in front;
    // that counts as no bubble.
    if (!GetCursorPos(&cursor) || WindowFromPoint(cursor) != window) return -1;
    ScreenToClient(window, &cursor);
    HDC dc = GetDC(window);
    const int bubble = bubbleAt(layoutBubbles(dc, chat), cursor);
    ReleaseDC(window, dc);
    return bubble;
}

// Hover mode: a bubble changes colour while the pointer is on it. Also after
// bubbles moved, since a new message slides another one under the pointer.
static bool hoverChanged(HWND window, ChatState& chat) {
    // Updates the state but does not paint: the return value tells the caller whether a repaint is
    // due.
    if (!chat.modes.hover) return false;
    const int hovered = bubbleUnderPointer(window, chat);
    if (hovered == chat.hovered) return false;
    chat.hovered = hovered;
    return true;
}

static void takeIncoming(HWND window, ChatState& chat) {
    const std::vector<std::string> messages = takeInboxMessages(chat.inboxDirectory);
    if (messages.empty()) {
        // Catches a pointer that has left the window, which sends no further WM_MOUSEMOVE here, so
        // the old highlight would stay.
        if (hoverChanged(window, chat)) repaintNow(window);
        return;
    }
    for (const std::string& message : messages) addBubble(chat, Bubble{fromUtf8(message), true});
    // The result can be ignored, since the repaint follows anyway; the call must come before it so
    // that the new highlight is painted too.
    hoverChanged(window, chat);
    repaintNow(window);
    HDC dc = GetDC(window);
    // Logged in a second pass, after the repaint, so the time of an "appear" line is not earlier
    // than the painting of its bubble.
    for (const std::string& message : messages) {
        logEvent(chat.log, "appear", message);
        logEvent(chat.log, "lines", std::to_string(wrappedLines(dc, chat, fromUtf8(message))));
    }
    ReleaseDC(window, dc);
}

static void sendInput(HWND window, ChatState& chat) {
    const std::wstring text = takeInputText(chat.inputBox, chat);
    // Like a chat client, an empty box sends nothing.
    if (text.empty()) return;
    addBubble(chat, Bubble{text, false});
    hoverChanged(window, chat);
    repaintNow(window);
    logInputEvent(chat.log, "send", toUtf8(text));
}

// A small generator of its own, so that each run draws other delays.
static unsigned nextRandom(ChatState& chat, unsigned below) {
    // Unsigned arithmetic wraps around by definition, and the generator relies on that.
    chat.random = chat.random * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the upper half is used. The
    // result runs from 0 to below - 1; below must not be 0.
    return (chat.random >> 16) % below;
}

// Three left clicks within the double-click time and distance select the
// whole text of the bubble under the third one.
static void leftClick(HWND window, ChatState& chat, POINT point) {
    SetFocus(window);
    const LONG time = GetMessageTime();
    const int slackX = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
    const int slackY = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // A count of 0 means that no run is open, so the stored time and place are not consulted. The
    // metrics are full widths centred on the earlier click, hence the halving above: a width of 4
    // allows 2 pixels either way.
    const bool continues = chat.clickCount > 0 &&
                           static_cast<UINT>(time - chat.lastClickTime) <= GetDoubleClickTime() &&
                           std::abs(point.x - chat.lastClick.x) <= slackX &&
                           std::abs(point.y - chat.lastClick.y) <= slackY;
    chat.clickCount = continues ? chat.clickCount + 1 : 1;
    chat.lastClickTime = time;
    chat.lastClick = point;

    HDC dc = GetDC(window);
    // Looked up before any stall, so the selection goes to the bubble that was under the pointer
    // when the click was handled.
    const int bubble = bubbleAt(layoutBubbles(dc, chat), point);
    ReleaseDC(window, dc);
    logInputEvent(chat.log, "click",
             std::to_string(point.x) + "," + std::to_string(point.y) + " bubble=" + std::to_string(bubble));

    // The condition draws a random number on third clicks only; one in three on average stalls,
    // for 100 to 300 ms.
    if (chat.modes.slowCopy && chat.clickCount >= 3 && nextRandom(chat, 3) == 0) {
        // Busy with something else (saving its archive, say): the whole
        // window freezes before it selects.
        const unsigned stall = 100 + nextRandom(chat, 201);
        logInputEvent(chat.log, "stall", std::to_string(stall));
        Sleep(stall);
    }
    // A first or second click therefore clears an existing selection, and so does a third one that
    // misses the bubbles.
    const int selected = chat.clickCount >= 3 ? bubble : -1;
    // Ends the run: a fourth quick click counts as a first one and clears the selection again.
    if (chat.clickCount >= 3) chat.clickCount = 0;
    if (selected != chat.selected) {
        chat.selected = selected;
        repaintNow(window);
    }
}

static void copySelection(HWND window, ChatState& chat) {
    // Covers the -1 of no selection as well as an index past the end.
    if (chat.selected < 0 || chat.selected >= static_cast<int>(chat.bubbles.size())) {
        logInputEvent(chat.log, "copy-nothing", "");
        return;
    }
    const std::wstring& text = chat.bubbles[static_cast<size_t>(chat.selected)].text;
    // The counter moves in late-copy mode only; the first, third and fifth copies are late, those
    // between are not.
    const bool late = chat.modes.lateCopy && ++chat.copies % 2 == 1;
    if (chat.modes.slowCopy || late) {
        // The copy lands 300-900 ms (late: 1200-1500 ms) after the key was
        // pressed, however long the window took to see the key.
        chat.pendingCopy = text;
        const unsigned delay = late ? 1200 + nextRandom(chat, 301) : 300 + nextRandom(chat, 601);
        // Counted from the key's own message time: a key pressed at 10000 with a delay of 450 is
        // due at 10450, and if the window gets to it at 10120 the timer runs for 330 ms.
        const LONG due = GetMessageTime() + static_cast<LONG>(delay);
        const LONG left = due - static_cast<LONG>(GetTickCount());
        // Setting a timer that is still running replaces it, so a second Ctrl+C during the wait
        // supersedes the first, whose text has already been overwritten in pendingCopy. A due time
        // already past gives 1 ms.
        SetTimer(window, SlowCopyTimer, left > 0 ? static_cast<UINT>(left) : 1, nullptr);
        logInputEvent(chat.log, "copy-later", std::to_string(due));
        return;
    }
    const bool copied = putOnClipboard(window, text);
    logInputEvent(chat.log, copied ? "copy" : "copy-failed", toUtf8(text));
}

static void finishSlowCopy(HWND window, ChatState& chat) {
    // Window timers repeat until killed, and this one must fire once per copy.
    KillTimer(window, SlowCopyTimer);
    const bool copied = putOnClipboard(window, chat.pendingCopy);
    // Logged without an input time, since a timer and not a key led here.
    logEvent(chat.log, copied ? "copy" : "copy-failed", toUtf8(chat.pendingCopy));
}

static LRESULT CALLBACK chatWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The pointer is the last argument of CreateWindowExW in openChatWindow; it is stored here
        // so that later messages find their state.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // Some messages arrive before WM_NCCREATE, when there is no state to refer to yet.
    if (GetWindowLongPtrW(window, GWLP_USERDATA) == 0) return DefWindowProcW(window, message, wParam, lParam);
    ChatState& chat = chatOf(window);
    switch (message) {
        case WM_TIMER:
            if (wParam == InboxTimer) takeIncoming(window, chat);
            if (wParam == SlowCopyTimer) finishSlowCopy(window, chat);
            return 0;
        case WM_LBUTTONDOWN:
            // The casts to short keep the sign: a coordinate word of 65535 means -1, which can
            // occur when a window lies left of or above the pointer's origin.
            leftClick(window, chat, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return 0;
        case WM_MOUSEMOVE: {
            // Logged when the pointer comes to rest somewhere new: a move of the responder's.
            const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (point.x != chat.lastMove.x || point.y != chat.lastMove.y) {
                chat.lastMove = point;
                logInputEvent(chat.log, "move", std::to_string(point.x) + "," + std::to_string(point.y));
            }
            if (hoverChanged(window, chat)) repaintNow(window);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == 'C' && (GetKeyState(VK_CONTROL) & 0x8000)) copySelection(window, chat);
            return 0;
        case InputSendRequested:
            sendInput(window, chat);
            return 0;
        case InputClicked:
            logInputEvent(chat.log, "input-click", "");
            return 0;
        case InputTypingStarted:
            logInputEvent(chat.log, "typing", "");
            return 0;
        case WM_ERASEBKGND:
            return 1;  // everything is painted off screen in WM_PAINT
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            HDC memory = CreateCompatibleDC(dc);
            // Made from the window's context, because a new memory context holds a monochrome
            // bitmap and would give one without colours.
            HBITMAP bitmap = CreateCompatibleBitmap(dc, WindowWidth, WindowHeight);
            HGDIOBJ previous = SelectObject(memory, bitmap);
            paintChat(memory, chat);
            BitBlt(dc, 0, 0, WindowWidth, WindowHeight, memory, 0, 0, SRCCOPY);
            // A bitmap must not be deleted while it is selected into a context.
            SelectObject(memory, previous);
            DeleteObject(bitmap);
            DeleteDC(memory);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_DESTROY:
            KillTimer(window, InboxTimer);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND openChatWindow(HINSTANCE instance, ChatState& chat) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = chatWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32513));  // IDC_IBEAM
    windowClass.lpszClassName = L"TessuvoDemoChat";
    // The class name can be registered once per process and instance, so a second call returns
    // nullptr here.
    if (RegisterClassExW(&windowClass) == 0) return nullptr;

    // A popup has no frame: screen coordinates are window ones moved by the left edge.
    const wchar_t* title = chat.title.empty() ? L"Tessuvo demo chat" : chat.title.c_str();
    HWND window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, title, WS_POPUP, chat.left, 0,
                                  WindowWidth, WindowHeight, nullptr, nullptr, instance, &chat);
    if (window == nullptr) return nullptr;
    chat.window = window;
    chat.inputBox = createInputBox(window, chat);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    repaintNow(window);
    SetTimer(window, InboxTimer, InboxPollMilliseconds, nullptr);
    // The low bit keeps the seed from being 0. It goes into the "ready" line, from which the run's
    // sequence of delays can be worked out again.
    chat.random = GetTickCount() | 1u;
    // Written last, once the window is painted and the inbox timer set. With a left edge of 800 it
    // reports probe=820,486 and input=1200,550; the y values need no shift because the window's
    // top is at 0.
    logEvent(chat.log, "ready",
             "probe=" + std::to_string(chat.left + ProbePoint.x) + "," + std::to_string(ProbePoint.y) +
                 " input=" + std::to_string(chat.left + InputPoint.x) + "," + std::to_string(InputPoint.y) +
                 " bubble=" + colourText(IncomingColour) + " background=" + colourText(BackgroundColour) +
                 " hover=" + colourText(HoverIncomingColour) + " seed=" + std::to_string(chat.random));
    return window;
}
