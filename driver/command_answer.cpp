#include "command_answer.h"

#include <cstdint>
#include <iostream>
#include <vector>

#include "chat_actions.h"
#include "chat_text_echo.h"
#include "desktop/console.h"
#include "desktop/input.h"
#include "input_box.h"
#include "reply_confirmation.h"
#include "warn_once.h"
#include "window_guard.h"

// Sends line unless an earlier line of the reply is held back or a check
// stops it; then it is held back, to go out on a later pass. A box that
// never shows the line (one that refuses pastes, say) holds it back too.
static void SendOrHoldBack(const CalibrationSettings& settings, ResponderState& state, const std::string& line,
                           bool emptyBoxFirst) {
    if (state.heldBackLines.empty()) {
        const LineSent sent =
            SendChatLineGuarded(settings, state, line, emptyBoxFirst || state.boxHoldsUnsentReply);
        if (sent == LineSent::sent) {
            state.lastReplySent = line;
            state.ownReplyLogged = false;
            state.boxHoldsUnsentReply = false;
            state.incompleteWarned = false;
            return;
        }
        if (sent == LineSent::incomplete) WarnOnce(state.incompleteWarned, "[WARNING]输入框中的回复不完整 未发送\n\n");
    }
    state.heldBackLines.push_back(line);
}

// Once the whole reply is out, it waits for the chat to show it.
static void AwaitConfirmation(ResponderState& state, const std::string& command) {
    if (!state.heldBackLines.empty() || !state.lastReplySent) return;
    state.unconfirmed = UnconfirmedReply{command, *state.lastReplySent, GetTickMilliseconds()};
}

void SendHeldBackReply(const CalibrationSettings& settings, ResponderState& state) {
    // The box is emptied of what the stopped reply left there before its first line.
    const std::vector<std::string> lines = std::move(state.heldBackLines);
    state.heldBackLines.clear();
    bool first = true;
    for (const std::string& line : lines) {
        SendOrHoldBack(settings, state, line, first);
        first = false;
    }
    AwaitConfirmation(state, state.heldBackCommand);
}

static void AnswerCommand(const CalibrationSettings& settings, ResponderState& state, const std::string& message) {
    state.heldBackCommand = message;
    // The interim line goes out before the pause that follows it, and belongs
    // to the reply: held back with it when either is stopped.
    const std::string reply = EvaluateCommand(
        message.substr(1), state.passphraseMap,
        [&settings, &state](const std::string& line) { SendOrHoldBack(settings, state, line, false); },
        [](int milliseconds) {
            WaitMilliseconds(milliseconds > 0 ? static_cast<std::uint32_t>(milliseconds) : 0);
        });
    SendOrHoldBack(settings, state, reply, false);
    AwaitConfirmation(state, message);
}

namespace {
enum class BoxAfterEnter { sent, unsent, unknown };
}  // namespace

// The command of the reply not yet seen came again: a box that still holds
// the reply shows that Enter did not send it; an empty one that it went out,
// so the command is a new message.
static BoxAfterEnter CheckTheBoxAfterEnter(const CalibrationSettings& settings, ResponderState& state) {
    if (!ClickIntoTheInputBox(settings, state)) return BoxAfterEnter::unknown;
    const BoxContent box = CopyTheInputBox(settings, state.warned, {}, state.slowestCopyMs);
    if (box.reading == BoxReading::cannotTell) return BoxAfterEnter::sent;
    if (box.reading != BoxReading::copied) return BoxAfterEnter::unknown;
    const std::string& reply = state.unconfirmed->reply;
    if (!BoxShows(reply, "") && BoxShows(box.text, reply)) return BoxAfterEnter::unsent;
    // Whatever else the box holds does not go out with the next reply.
    if (!BoxShows(box.text, "")) state.boxHoldsUnsentReply = true;
    return BoxAfterEnter::sent;
}

static void LogCommand(const std::string& message) {
    std::cout << "[INFO]" << "收到消息：" << VisibleControlCharacters(message) << "\n"
              << "[INFO]消息首位为'/' 该消息为指令消息\n"
              << "[INFO]指令内容：" << VisibleControlCharacters(message.substr(1)) << "\n"
              << "[INFO]根据指令库自动回复\n\n"
              << std::flush;
}

void HandleCommand(const CalibrationSettings& settings, ResponderState& state, const std::string& message,
                   bool logged) {
    if (state.unconfirmed && SameMessage(message, state.unconfirmed->command)) {
        switch (CheckTheBoxAfterEnter(settings, state)) {
        case BoxAfterEnter::unsent:
            if (!state.enterWarned && !logged) {
                std::cout << "[INFO]" << "收到消息：" << VisibleControlCharacters(message) << "\n" << std::flush;
            }
            WarnOnce(state.enterWarned, "[WARNING]回车键未发送回复 请在聊天软件中设置按回车键发送消息\n\n");
            state.boxHoldsUnsentReply = true;
            return;
        case BoxAfterEnter::unknown:
            if (!logged) LogCommand(message);
            state.keptCommand = message;
            return;
        case BoxAfterEnter::sent:
            state.unconfirmed.reset();
            break;
        }
    }
    if (!logged) LogCommand(message);
    // Nothing is evaluated while the input box lies under another window:
    // the command waits, and goes first once the box is free.
    if (!InputWindowStays(settings, state.warned)) {
        state.keptCommand = message;
        MoveMouseTo(settings.inputCoord.x, settings.inputCoord.y);
        return;
    }
    AnswerCommand(settings, state, message);
}
