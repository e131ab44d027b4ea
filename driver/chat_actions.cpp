/*
 * Mouse and keyboard gestures on the chat window, built from the desktop input calls. Sending a
 * line is a chain of window check, click, wait for focus, optional emptying, typing and Enter. The
 * first check, click or key that fails ends it with false, so text already typed may stay in the
 * box unsent.
 */
#include "chat_actions.h"

#include "desktop/console.h"
#include "desktop/input.h"
#include "desktop/window.h"
#include "window_guard.h"

bool ClickAt(Coord position, std::uint32_t pauseMilliseconds) {
    MoveMouseTo(position.x, position.y);
    WaitMilliseconds(pauseMilliseconds);
    return SimulateMouseClick();
}

std::uint32_t AllowTheClickToActivate(WindowIdentity window, std::uint32_t limitMilliseconds) {
    std::uint32_t waited = 0;
    if (window == unknownWindow) return waited;
    // The focus is read before each sleep, so a window already in front costs nothing; a limit of
    // 100 allows ten sleeps.
    for (; waited < limitMilliseconds && GetFocusedTopLevelWindow() != window; waited += 10) {
        WaitMilliseconds(10);
    }
    return waited;
}

bool SendChatLineGuarded(const CalibrationSettings& settings, GuardWarnings& warned, const std::string& text,
                         bool emptyBoxFirst) {
    // The short pause lets the chat client take the focus before the typing starts.
    MoveMouseTo(settings.inputCoord.x, settings.inputCoord.y);
    WaitMilliseconds(20);
    if (!InputWindowStays(settings, warned)) return false;
    if (!SimulateMouseClick()) return false;
    // A window that was not in front gets up to 100 ms to come.
    AllowTheClickToActivate(settings.inputWindow, 100);
    const TypingGuard focusStays = [&settings, &warned] { return FocusStays(settings, warned); };
    if (emptyBoxFirst) {
        if (!focusStays() || !SimulateHotkey(KeyControl, KeyA)) return false;
        if (!focusStays() || !SimulateKeyPress(KeyDelete, true)) return false;
    }
    // The second check covers a focus lost while the last characters were typed.
    if (!SendUnicodeTextGuarded(text, focusStays) || !focusStays()) return false;
    return SimulateKeyPress(KeyReturn, false);
}
