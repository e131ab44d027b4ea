#include "chat_actions.h"

#include "desktop/console.h"
#include "desktop/input.h"
#include "desktop/window.h"
#include "window_guard.h"

void ClickAt(Coord position, std::uint32_t pauseMilliseconds) {
    MoveMouseTo(position.x, position.y);
    WaitMilliseconds(pauseMilliseconds);
    SimulateMouseClick();
}

// The platform activates the window under a click a moment after the click
// is sent; a window that was not in front gets up to 100 ms to come.
static void AllowTheClickToActivate(const CalibrationSettings& settings) {
    if (settings.inputWindow == unknownWindow) return;
    for (int waited = 0; waited < 100 && GetFocusedTopLevelWindow() != settings.inputWindow; waited += 10) {
        WaitMilliseconds(10);
    }
}

bool SendChatLineGuarded(const CalibrationSettings& settings, GuardWarnings& warned, const std::string& text,
                         bool emptyBoxFirst) {
    // The short pause lets the chat client take the focus before the typing starts.
    MoveMouseTo(settings.inputCoord.x, settings.inputCoord.y);
    WaitMilliseconds(20);
    if (!InputWindowStays(settings, warned)) return false;
    SimulateMouseClick();
    AllowTheClickToActivate(settings);
    const TypingGuard focusStays = [&settings, &warned] { return FocusStays(settings, warned); };
    if (emptyBoxFirst) {
        if (!focusStays()) return false;
        SimulateHotkey(KeyControl, KeyA);
        if (!focusStays()) return false;
        SimulateKeyPress(KeyDelete, true);
    }
    if (!SendUnicodeTextGuarded(text, focusStays) || !focusStays()) return false;
    SimulateKeyPress(KeyReturn, false);
    return true;
}
