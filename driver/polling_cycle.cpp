#include "polling_cycle.h"

#include <cstdint>
#include <iostream>
#include <string>

#include "chat_actions.h"
#include "chat_text_echo.h"
#include "command_answer.h"
#include "desktop/clipboard.h"
#include "desktop/input.h"
#include "held_desktop_turn.h"
#include "message_copy.h"
#include "placeholder.h"
#include "reply_confirmation.h"
#include "warn_once.h"
#include "window_guard.h"

// After a copy gesture the pointer rests on the newest bubble, and a client
// that highlights the row under the pointer would hide the calibrated colour
// from every later pass. The input point lies off the message rows.
static void MovePointerOffTheBubble(const CalibrationSettings& settings) {
    MoveMouseTo(settings.inputCoord.x, settings.inputCoord.y);
}

// A gesture that led to no reply would leave its selection on the message,
// and a selection that grows over the messages after it would hide the
// calibrated colour for good: a click into the input box clears it and
// leaves the pointer off the message rows.
static void EndWithAClickIntoTheInputBox(const CalibrationSettings& settings, ResponderState& state) {
    ClickIntoTheInputBox(settings, state);
}

// True when the pass has the turn; otherwise says so, once while it lasts,
// and the pass is skipped rather than the responder hanging.
static bool HasTheTurn(const HeldDesktopTurn& turn, ResponderState& state) {
    if (turn.taken()) {
        state.turnWarned = false;
        return true;
    }
    WarnOnce(state.turnWarned, "[WARNING]另一个实例长时间占用桌面 本轮跳过\n\n");
    return false;
}

// The probe sampled without the bubble: a reply sent before has reached the chat.
static bool ShowsTheBubble(const CalibrationSettings& settings, ResponderState& state) {
    if (ShowsTheBubbleColour(settings)) return true;
    if (state.unconfirmed) ReplySeen(state);
    return false;
}

// The kept command goes first once the input box can be used; true when
// the pass is done with it. While the box cannot, the pass samples as usual.
static bool AnswerKeptCommand(const CalibrationSettings& settings, ResponderState& state) {
    const HeldDesktopTurn turn;
    if (!HasTheTurn(turn, state)) return true;
    if (!InputWindowStays(settings, state.warned)) return false;
    const std::string message = std::move(*state.keptCommand);
    state.keptCommand.reset();
    HandleCommand(settings, state, message, true);
    return true;
}

static void HandleMessage(const CalibrationSettings& settings, ResponderState& state, const std::string& message) {
    if (IsOwnLastReply(message, state)) {
        if (state.unconfirmed) ReplySeen(state);
        // Logged the first time it is read; it stays the newest bubble and is
        // read again on every pass until the next message comes.
        if (!state.ownReplyLogged) {
            std::cout << "[INFO]" << "收到消息：" << VisibleControlCharacters(message) << "\n"
                      << "[INFO]消息与上一条回复相同 跳过\n\n"
                      << std::flush;
            state.ownReplyLogged = true;
        }
        EndWithAClickIntoTheInputBox(settings, state);
        return;
    }
    state.ownReplyLogged = false;
    // The newest message takes the place of a command kept from before.
    state.keptCommand.reset();
    if (message.empty() || message[0] != '/') {
        std::cout << "[INFO]" << "收到消息：" << VisibleControlCharacters(message) << "\n"
                  << "[INFO]" << "消息首位非'/' 该消息非指令消息 跳过" << "\n\n"
                  << std::flush;
        EndWithAClickIntoTheInputBox(settings, state);
        return;
    }
    HandleCommand(settings, state, message, false);
}

void RunPollingPass(const CalibrationSettings& settings, ResponderState& state) {
    WaitTheInterval(settings, state);
    if (!state.heldBackLines.empty()) {
        const HeldDesktopTurn turn;
        if (HasTheTurn(turn, state)) SendHeldBackReply(settings, state);
        return;
    }
    if (state.keptCommand && AnswerKeptCommand(settings, state)) return;
    if (!ShowsTheBubble(settings, state)) return;
    // Held to the end of the pass: no other instance's gesture comes between
    // the copy and its read, nor into the reply.
    const HeldDesktopTurn turn;
    if (!HasTheTurn(turn, state)) return;
    // What the other instance did meanwhile may have changed the screen.
    if (turn.waited() && !ShowsTheBubble(settings, state)) return;
    if (!ProbeWindowStays(settings, state.warned)) return;

    const CopyOutcome copy = CopyMessageAt(settings, state);
    if (copy == CopyOutcome::chatNotInFront) {
        // A click would take the focus from the window in front.
        MovePointerOffTheBubble(settings);
        return;
    }
    if (copy == CopyOutcome::notCopied) {
        // What the clipboard holds is older than the gesture (the operator's
        // own text, or the placeholder): never a message to answer.
        WritePlaceholder();
        WarnOnce(state.copyFailureWarned, "[WARNING]未能复制消息 跳过\n\n");
        ClearSelectionAtTheProbe(settings, state);
        EndWithAClickIntoTheInputBox(settings, state);
        return;
    }
    state.copyFailureWarned = false;
    const Data cbt = GetClipboardText();
    WritePlaceholder();
    if (!cbt.success) {
        std::cerr << "[ERROR]" << cbt.message << "\n\n" << std::flush;
        EndWithAClickIntoTheInputBox(settings, state);
        return;
    }
    HandleMessage(settings, state, cbt.message);
}

void RunPollingCycle(const CalibrationSettings& settings) {
    ResponderState state;
    for (;;) {
        RunPollingPass(settings, state);
    }
}
