#include "chat_actions.h"

#include <algorithm>
#include <cstdint>

#include "desktop/console.h"
#include "desktop/input.h"
#include "desktop/window.h"
#include "input_box.h"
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

std::uint32_t PauseOutsideTheDoubleClickTime(const std::optional<std::uint64_t>& lastClickMs,
                                             std::uint32_t pauseMilliseconds) {
    if (!lastClickMs) return pauseMilliseconds;
    const std::uint64_t since = GetTickMilliseconds() - *lastClickMs;
    const std::uint64_t doubleClick = GetDoubleClickMilliseconds();
    if (since > doubleClick) return pauseMilliseconds;
    return std::max(pauseMilliseconds, static_cast<std::uint32_t>(doubleClick - since + 1));
}

bool ClickIntoTheInputBox(const CalibrationSettings& settings, ResponderState& state) {
    MoveMouseTo(settings.inputCoord.x, settings.inputCoord.y);
    // The short pause lets the chat client take the focus before the typing
    // starts; a client joins two quick clicks there into a double click (a
    // GTK entry then takes no keys).
    WaitMilliseconds(PauseOutsideTheDoubleClickTime(state.lastInputClickMs, 20));
    if (!InputWindowStays(settings, state.warned)) return false;
    if (!SimulateMouseClick()) return false;
    state.lastInputClickMs = GetTickMilliseconds();
    // A window that was not in front gets up to 100 ms to come.
    AllowTheClickToActivate(settings.inputWindow, 100);
    return true;
}

// Puts text into the box and reads it back: sent when Enter went after it.
static LineSent PutAndSend(const CalibrationSettings& settings, ResponderState& state, const std::string& text) {
    GuardWarnings& warned = state.warned;
    const TypingGuard focusStays = [&settings, &warned] { return FocusStays(settings, warned); };
    if (!SendUnicodeTextGuarded(text, focusStays)) return LineSent::stopped;
    const BoxContent box = CopyTheInputBox(settings, warned, text, state.slowestCopyMs);
    // Another program holding the clipboard says nothing about the box: the
    // reply waits for a later pass, as a stopped one does, and the text the
    // paste displaced goes back once the client's reads stop.
    if (box.reading == BoxReading::refused || box.reading == BoxReading::unreadable) {
        InputBoxReadBack(false);
        return LineSent::stopped;
    }
    const bool shown = box.reading == BoxReading::cannotTell || BoxShows(box.text, text);
    if (box.reading != BoxReading::cannotTell) InputBoxReadBack(shown);
    if (!shown) return LineSent::incomplete;
    if (!focusStays()) return LineSent::stopped;
    return SimulateKeyPress(KeyReturn, false) ? LineSent::sent : LineSent::stopped;
}

LineSent SendChatLineGuarded(const CalibrationSettings& settings, ResponderState& state, const std::string& text,
                             bool emptyBoxFirst) {
    GuardWarnings& warned = state.warned;
    if (!ClickIntoTheInputBox(settings, state)) return LineSent::stopped;
    if (emptyBoxFirst && !EmptyTheInputBox(settings, warned)) return LineSent::stopped;
    const LineSent first = PutAndSend(settings, state, text);
    if (first != LineSent::incomplete) return first;
    // A swallowed paste, a dropped key, or another program's text pasted.
    if (!EmptyTheInputBox(settings, warned)) return LineSent::stopped;
    return PutAndSend(settings, state, text);
}
