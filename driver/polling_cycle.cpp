#include "polling_cycle.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "chat_actions.h"
#include "chat_text_echo.h"
#include "message_copy.h"
#include "desktop/clipboard.h"
#include "desktop/console.h"
#include "desktop/input.h"
#include "desktop/screen.h"
#include "desktop/trailing_line_breaks.h"
#include "held_desktop_turn.h"
#include "window_guard.h"

// "顶替": left on the clipboard after every read and every copy that copied
// nothing, so that the message does not stay there and, where the platform
// cannot tell whether a copy changed the clipboard, a copy gesture that copies
// nothing reads a text that is not a command.
static const WideString placeholderText = {static_cast<WideChar>(0x9876), static_cast<WideChar>(0x66FF)};

// After a copy gesture the pointer rests on the newest bubble, and a client
// that highlights the row under the pointer would hide the calibrated colour
// from every later pass. The input point lies off the message rows.
static void MovePointerOffTheBubble(const CalibrationSettings& settings) {
    MoveMouseTo(settings.inputCoord.x, settings.inputCoord.y);
}

constexpr std::uint32_t doubleClickMilliseconds = 500;

static void WritePlaceholder() {
    if (!CopyTextToClipboard(placeholderText)) {
        std::cerr << "[WARNING]文本复制失败\n\n" << std::flush;
    }
}

// The gesture left its selection on the bubble in common clients, and the
// highlight would hide the calibrated colour from every later pass: one click
// there clears it, so that a later pass copies the message again.
static void ClearSelectionAtTheProbe(const CalibrationSettings& settings, ResponderState& state) {
    if (!ProbeWindowStays(settings, state.warned)) return;
    ClickAt(settings.messageCoord, 0);
    // Clients count a click at the same place within the double-click time
    // (500 ms by default on Windows, in Chromium and GTK) as the next click
    // of a multiple click: the next gesture's triple click would become a
    // quadruple one and select nothing.
    WaitMilliseconds(doubleClickMilliseconds);
}

static void WarnOnce(bool& warned, const char* warning) {
    if (warned) return;
    std::cout << std::flush;
    std::cerr << warning << std::flush;
    warned = true;
}

static std::string WithoutTrailingLineBreaks(std::string text) {
    removeTrailingLineBreaks(text);
    return text;
}

// A client may show the responder's own reply where incoming messages show;
// answering it could answer itself for ever. A selection may add line breaks.
static bool IsOwnLastReply(const std::string& message, const ResponderState& state) {
    return state.lastReplySent &&
           WithoutTrailingLineBreaks(message) == WithoutTrailingLineBreaks(*state.lastReplySent);
}

// Sends line unless an earlier line of the reply is held back or a window
// check stops it; then it is held back, to go out on a later pass.
static void SendOrHoldBack(const CalibrationSettings& settings, ResponderState& state, const std::string& line,
                           bool emptyBoxFirst) {
    if (state.heldBackLines.empty() && SendChatLineGuarded(settings, state.warned, line, emptyBoxFirst)) {
        state.lastReplySent = line;
        state.ownReplyLogged = false;
    } else {
        state.heldBackLines.push_back(line);
    }
}

// The reply stopped on an earlier pass. Its command is not evaluated again
// (a removal would answer differently); the box is emptied of what the
// stopped typing left there before its first line.
static void SendHeldBackReply(const CalibrationSettings& settings, ResponderState& state) {
    const std::vector<std::string> lines = std::move(state.heldBackLines);
    state.heldBackLines.clear();
    bool first = true;
    for (const std::string& line : lines) {
        SendOrHoldBack(settings, state, line, first);
        first = false;
    }
}

// A pass that shows no bubble, or reads a text other than the command just
// answered, ends a run of answers to one command.
static void EndRepeatedAnswers(ResponderState& state) { state.repeated = RepeatedAnswers{}; }

// The same command answered on this many passes in a row means that the reply
// is not reaching the chat (a client that does not send on Enter, or refuses
// the paste): answering it again would only repeat its effect.
constexpr int mostAnswersInARow = 3;

// True when message is the command answered on the passes just before, as
// often as it may be; the run is counted on otherwise.
static bool AnsweredTooOften(const std::string& message, ResponderState& state) {
    RepeatedAnswers& repeated = state.repeated;
    if (repeated.passes == 0 ||
        WithoutTrailingLineBreaks(message) != WithoutTrailingLineBreaks(repeated.message)) {
        repeated = RepeatedAnswers{message, 0, false};
    }
    if (repeated.passes < mostAnswersInARow) return false;
    WarnOnce(repeated.warned, "[WARNING]回复未出现在聊天中 同一指令已连续回复3次 暂停回复直到出现新消息\n\n");
    return true;
}

static void AnswerCommand(const CalibrationSettings& settings, ResponderState& state,
                          const std::string& passphrase) {
    // The interim line goes out before the pause that follows it, and belongs
    // to the reply: held back with it when either is stopped.
    const std::string reply = EvaluateCommand(
        passphrase, state.passphraseMap,
        [&settings, &state](const std::string& line) { SendOrHoldBack(settings, state, line, false); },
        [](int milliseconds) {
            WaitMilliseconds(milliseconds > 0 ? static_cast<std::uint32_t>(milliseconds) : 0);
        });
    SendOrHoldBack(settings, state, reply, false);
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

// An error text is no colour: it never counts as the bubble's.
static bool ShowsTheBubbleColour(const CalibrationSettings& settings) {
    const std::string colour = GetPixelColorHex(settings.messageCoord.x, settings.messageCoord.y);
    return !IsColourErrorText(colour) && colour == settings.messageCoordColor;
}

void RunPollingPass(const CalibrationSettings& settings, ResponderState& state) {
    WaitMilliseconds(static_cast<std::uint32_t>(settings.intervalTime));
    if (!state.heldBackLines.empty()) {
        const HeldDesktopTurn turn;
        if (HasTheTurn(turn, state)) SendHeldBackReply(settings, state);
        return;
    }
    if (!ShowsTheBubbleColour(settings)) {
        EndRepeatedAnswers(state);
        return;
    }
    // Held to the end of the pass: no other instance's gesture comes between
    // the copy and its read, nor into the reply.
    const HeldDesktopTurn turn;
    if (!HasTheTurn(turn, state)) return;
    // What the other instance did meanwhile may have changed the screen.
    if (turn.waited() && !ShowsTheBubbleColour(settings)) {
        EndRepeatedAnswers(state);
        return;
    }
    if (!ProbeWindowStays(settings, state.warned)) return;

    const CopyOutcome copy = CopyMessageAt(settings, state.warned);
    if (copy == CopyOutcome::chatNotInFront) {
        MovePointerOffTheBubble(settings);
        return;
    }
    if (copy == CopyOutcome::notCopied) {
        // What the clipboard holds is older than the gesture (the operator's
        // own text, or the placeholder): never a message to answer.
        WritePlaceholder();
        WarnOnce(state.copyFailureWarned, "[WARNING]未能复制消息 跳过\n\n");
        ClearSelectionAtTheProbe(settings, state);
        MovePointerOffTheBubble(settings);
        return;
    }
    state.copyFailureWarned = false;
    const Data cbt = GetClipboardText();
    WritePlaceholder();
    if (!cbt.success) {
        std::cerr << "[ERROR]" << cbt.message << "\n\n" << std::flush;
        MovePointerOffTheBubble(settings);
        return;
    }

    const std::string& message = cbt.message;
    if (IsOwnLastReply(message, state)) {
        EndRepeatedAnswers(state);
        // Logged the first time it is read; it stays the newest bubble and is
        // read again on every pass until the next message comes.
        if (!state.ownReplyLogged) {
            std::cout << "[INFO]" << "收到消息：" << VisibleControlCharacters(message) << "\n"
                      << "[INFO]消息与上一条回复相同 跳过\n\n"
                      << std::flush;
            state.ownReplyLogged = true;
        }
        MovePointerOffTheBubble(settings);
        return;
    }
    state.ownReplyLogged = false;
    const bool command = !message.empty() && message[0] == '/';
    if (command && AnsweredTooOften(message, state)) {
        MovePointerOffTheBubble(settings);
        return;
    }
    if (!command) EndRepeatedAnswers(state);
    std::cout << "[INFO]" << "收到消息：" << VisibleControlCharacters(message) << "\n" << std::flush;
    if (!command) {
        std::cout << "[INFO]" << "消息首位非'/' 该消息非指令消息 跳过" << "\n\n" << std::flush;
        MovePointerOffTheBubble(settings);
        return;
    }

    const std::string passphrase = message.substr(1);
    std::cout << "[INFO]消息首位为'/' 该消息为指令消息\n" << std::flush;
    std::cout << "[INFO]指令内容：" << VisibleControlCharacters(passphrase) << "\n" << std::flush;
    std::cout << "[INFO]根据指令库自动回复\n\n" << std::flush;

    // Nothing is evaluated while the input box lies under another window: the
    // message stays the newest, and a later pass answers it.
    if (!InputWindowStays(settings, state.warned)) {
        MovePointerOffTheBubble(settings);
        return;
    }
    AnswerCommand(settings, state, passphrase);
    ++state.repeated.passes;
}

void RunPollingCycle(const CalibrationSettings& settings) {
    ResponderState state;
    for (;;) {
        RunPollingPass(settings, state);
    }
}
