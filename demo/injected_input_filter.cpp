/*
 * Two low-level hooks share the guarded window and the log through file-level variables, which are
 * set before the hooks are. A matching injected event is swallowed by returning 1, while other
 * events go on to the next hook. Windows calls both procedures on the thread that set them, so
 * that thread must keep fetching messages.
 */
#include "injected_input_filter.h"

#include <string>

#include "chat_log.h"

// Hook procedures get no context of their own.
static HWND guarded = nullptr;
// Points at the caller's object, which must outlive the hooks.
static const ChatLogFiles* droppedLog = nullptr;
static HHOOK mouseHook = nullptr;
static HHOOK keyboardHook = nullptr;

// Moves and wheel turns are not listed, so they pass even when injected.
static bool isButtonEvent(WPARAM message) {
    switch (message) {
        case WM_LBUTTONDOWN: case WM_LBUTTONUP:
        case WM_RBUTTONDOWN: case WM_RBUTTONUP:
        case WM_MBUTTONDOWN: case WM_MBUTTONUP:
            return true;
        default:
            return false;
    }
}

static bool overGuardedWindow(POINT point) {
    HWND under = WindowFromPoint(point);
    // The point may hit a child window, hence the comparison by root window.
    return under != nullptr && GetAncestor(under, GA_ROOT) == guarded;
}

static LRESULT CALLBACK mouseFilter(int code, WPARAM message, LPARAM data) {
    const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    if (code == HC_ACTION && (event->flags & LLMHF_INJECTED) && isButtonEvent(message) &&
        overGuardedWindow(event->pt)) {
        logEvent(*droppedLog, "dropped-click", std::to_string(event->pt.x) + "," + std::to_string(event->pt.y));
        return 1;
    }
    return CallNextHookEx(mouseHook, code, message, data);
}

static LRESULT CALLBACK keyboardFilter(int code, WPARAM message, LPARAM data) {
    const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    if (code == HC_ACTION && (event->flags & LLKHF_INJECTED) && GetForegroundWindow() == guarded) {
        // Releases are swallowed too but not logged, so a press and its release give one line.
        if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
            logEvent(*droppedLog, "dropped-key", std::to_string(event->vkCode));
        }
        return 1;
    }
    return CallNextHookEx(keyboardHook, code, message, data);
}

bool startDroppingInjectedInput(HWND window, const ChatLogFiles& log) {
    guarded = window;
    droppedLog = &log;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    mouseHook = SetWindowsHookExW(WH_MOUSE_LL, mouseFilter, instance, 0);
    keyboardHook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardFilter, instance, 0);
    return mouseHook != nullptr && keyboardHook != nullptr;
}

void stopDroppingInjectedInput() {
    if (mouseHook != nullptr) UnhookWindowsHookEx(mouseHook);
    if (keyboardHook != nullptr) UnhookWindowsHookEx(keyboardHook);
    mouseHook = keyboardHook = nullptr;
}
