#include "message_copy.h"

#include <algorithm>
#include <cstdint>

#include "chat_actions.h"
#include "desktop/clipboard.h"
#include "desktop/console.h"
#include "desktop/input.h"
#include "window_guard.h"

// The longest a late copy is waited for after the pause that follows Ctrl+C,
// and the step of that wait.
constexpr std::uint32_t lateCopyWaitMilliseconds = 1000;
constexpr std::uint32_t lateCopyPollMilliseconds = 10;
// After the third click, before Ctrl+C: time for the client to select, and
// for the platform to bring the clicked window to the front.
constexpr std::uint32_t selectPauseMilliseconds = 100;

// After the move to the probe, before the first click.
constexpr std::uint32_t pointPauseMilliseconds = 200;

// The pause before the first click: no shorter than what is left of the
// double-click time since the last click there.
static std::uint32_t PauseBeforeTheTripleClick(const ResponderState& state) {
    if (!state.lastProbeClickMs) return pointPauseMilliseconds;
    const std::uint64_t since = GetTickMilliseconds() - *state.lastProbeClickMs;
    const std::uint64_t doubleClick = GetDoubleClickMilliseconds();
    if (since > doubleClick) return pointPauseMilliseconds;
    return std::max(pointPauseMilliseconds, static_cast<std::uint32_t>(doubleClick - since + 1));
}

CopyOutcome CopyMessageAt(const CalibrationSettings& settings, ResponderState& state) {
    GuardWarnings& warned = state.warned;
    const std::uint64_t sequenceBefore = GetClipboardSequence();
    // A triple click selects the whole bubble; the pauses give the chat client
    // time to select and to fill the clipboard.
    ClickAt(settings.messageCoord, PauseBeforeTheTripleClick(state));
    SimulateMouseClick();
    SimulateMouseClick();
    state.lastProbeClickMs = GetTickMilliseconds();
    const std::uint32_t waited = AllowTheClickToActivate(settings.messageWindow, selectPauseMilliseconds);
    if (waited < selectPauseMilliseconds) WaitMilliseconds(selectPauseMilliseconds - waited);
    // A Ctrl+C that reaches another window interrupts a terminal's job or
    // copies another program's text.
    if (!MessageWindowFocused(settings, warned)) return CopyOutcome::chatNotInFront;
    SimulateHotkey(KeyControl, KeyC);
    WaitMilliseconds(80);
    if (sequenceBefore == 0) return CopyOutcome::cannotTell;
    // A client busy elsewhere copies late; read before its copy lands, the
    // command would be lost under the placeholder written next.
    for (std::uint32_t late = 0; late < lateCopyWaitMilliseconds; late += lateCopyPollMilliseconds) {
        if (GetClipboardSequence() != sequenceBefore) return CopyOutcome::copied;
        WaitMilliseconds(lateCopyPollMilliseconds);
    }
    return GetClipboardSequence() != sequenceBefore ? CopyOutcome::copied : CopyOutcome::notCopied;
}

void ClearSelectionAtTheProbe(const CalibrationSettings& settings, ResponderState& state) {
    if (!ProbeWindowStays(settings, state.warned)) return;
    ClickAt(settings.messageCoord, 0);
    state.lastProbeClickMs = GetTickMilliseconds();
}
