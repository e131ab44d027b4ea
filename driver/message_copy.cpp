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

// After Ctrl+C, before the clipboard is looked at.
constexpr std::uint32_t copyPauseMilliseconds = 80;

// After the move to the probe, before the first click.
constexpr std::uint32_t pointPauseMilliseconds = 200;

CopyOutcome CopyMessageAt(const CalibrationSettings& settings, ResponderState& state) {
    GuardWarnings& warned = state.warned;
    const std::uint64_t sequenceBefore = GetClipboardSequence();
    // A triple click selects the whole bubble; the pauses give the chat client
    // time to select and to fill the clipboard.
    // Not joined to the last click there, whatever the interval.
    ClickAt(settings.messageCoord, PauseOutsideTheDoubleClickTime(state.lastProbeClickMs, pointPauseMilliseconds));
    SimulateMouseClick();
    SimulateMouseClick();
    state.lastProbeClickMs = GetTickMilliseconds();
    state.lastInputClickMs.reset();
    const std::uint32_t waited = AllowTheClickToActivate(settings.messageWindow, selectPauseMilliseconds);
    if (waited < selectPauseMilliseconds) WaitMilliseconds(selectPauseMilliseconds - waited);
    // A Ctrl+C that reaches another window interrupts a terminal's job or
    // copies another program's text.
    if (!MessageWindowFocused(settings, warned)) return CopyOutcome::chatNotInFront;
    SimulateHotkey(KeyControl, KeyC);
    WaitMilliseconds(copyPauseMilliseconds);
    if (sequenceBefore == 0) return CopyOutcome::cannotTell;
    // A client busy elsewhere copies late; read before its copy lands, the
    // command would be lost under the placeholder written next.
    for (std::uint32_t late = 0; late <= lateCopyWaitMilliseconds; late += lateCopyPollMilliseconds) {
        if (GetClipboardSequence() != sequenceBefore) {
            state.slowestCopyMs = std::max(state.slowestCopyMs, copyPauseMilliseconds + late);
            return CopyOutcome::copied;
        }
        if (late < lateCopyWaitMilliseconds) WaitMilliseconds(lateCopyPollMilliseconds);
    }
    return CopyOutcome::notCopied;
}

void ClearSelectionAtTheProbe(const CalibrationSettings& settings, ResponderState& state) {
    if (!ProbeWindowStays(settings, state.warned)) return;
    ClickAt(settings.messageCoord, 0);
    state.lastProbeClickMs = GetTickMilliseconds();
    state.lastInputClickMs.reset();
}
