#pragma once
// What the polling pass tests share: the console lines and desktop actions of
// a pass on the simulated desktop, and a fixture with the chat window's probe
// at (100, 200), its input box at (300, 400) and a 500 ms interval.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console_transcript.h"
#include "driver/polling_cycle.h"
#include "sim/sim_control.h"
#include "tests/support/simulated_chat_window.h"
#include "tests/support/simulated_desktop_test.h"

inline std::string Move(const std::string& position) {
    return "<SetCursorPos " + position + ">[INFO]模拟鼠标移动成功\n\n";
}
inline const std::string click = "<click>[INFO]模拟点击成功\n\n";

inline std::string Repeat(const std::string& part, int times) {
    std::string repeated;
    for (int time = 0; time < times; ++time) repeated += part;
    return repeated;
}

// The triple click and Ctrl+C, up to the clipboard read.
inline const std::string tripleClickAndCopy =
    Move("100,200") + "<Sleep 200>" + click + click + click + "<Sleep 100><Ctrl+C><Sleep 80>";
// The pass up to the clipboard read, with the 500 ms interval.
inline const std::string copyGesture = "<Sleep 500>" + tripleClickAndCopy;
// The same after a pass that sent a reply: the interval is waited in 20 ms
// steps, the probe sampled after each, until the chat shows the reply.
inline std::string WatchedWait(int steps = 25) { return Repeat("<Sleep 20>", steps) + (steps < 25 ? "<Sleep " + std::to_string(500 - 20 * steps) + ">" : ""); }
inline const std::string copyGestureAfterReply = WatchedWait() + tripleClickAndCopy;

// The rest of the wait for a copy that never lands: a second in 10 ms steps.
inline std::string LateCopyWaitInFull() { return Repeat("<Sleep 10>", 100); }

// How often part occurs in text.
inline std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// The Ctrl+C presses of copy gestures, not of read-backs of the input box.
inline std::size_t MessageCopies(const std::string& transcript) {
    return Count(transcript, "<Ctrl+C>") - Count(transcript, "<Ctrl+A><Ctrl+C>");
}

inline std::string Err(const std::string& text) { return "<err>" + text + "</err>"; }
// A clipboard held open by another program is waited for, 50 ms in 2 ms
// steps, in case it is a copier about to let go.
inline const std::string heldClipboardWait = Repeat("<Sleep 2>", 25);
// A pass that types nothing ends with a click into the input box, which
// clears the selection in the message list.
inline const std::string clickIntoTheBox = Move("300,400") + "<Sleep 20>" + click;
// A copy gesture that changed nothing: the placeholder is written, nothing is
// read, and one click at the probe clears what the gesture selected there.
inline const std::string copyFailedWarning = "[WARNING]未能复制消息 跳过\n\n";
// placeholderWarning: what the failed placeholder write printed first.
inline std::string NothingCopied(bool warned, const std::string& placeholderWarning = "") {
    const std::string warnings = placeholderWarning + (warned ? copyFailedWarning : "");
    return LateCopyWaitInFull() + (placeholderWarning.empty() ? "" : heldClipboardWait) +
           (warnings.empty() ? "" : Err(warnings)) + Move("100,200") + "<Sleep 0>" + click +
           clickIntoTheBox;
}

inline std::string Received(const std::string& message) { return "[INFO]收到消息：" + message + "\n"; }
inline const std::string skipped = "[INFO]消息首位非'/' 该消息非指令消息 跳过\n\n" + clickIntoTheBox;

inline std::string CommandLog(const std::string& passphrase) {
    return "[INFO]消息首位为'/' 该消息为指令消息\n"
           "[INFO]指令内容：" +
           passphrase +
           "\n"
           "[INFO]根据指令库自动回复\n\n";
}

// The input box copied back: a box copies at once, an empty one not at all.
// An empty box is known once 300 ms and a millisecond for each character just
// typed have passed without a copy.
inline std::string ReadBack(bool empty = false, std::size_t typedCharacters = 0) {
    const std::size_t emptyWait = (typedCharacters > 0 ? 1000 : 300) + typedCharacters;
    return "<Ctrl+A><Ctrl+C>" + Repeat("<Sleep 1>", empty ? emptyWait : 5) + "<Ctrl+End>";
}

inline std::string ChatLine(const std::string& text) {
    return clickIntoTheBox + (text.empty() ? "" : "<type " + text + ">") + ReadBack(text.empty()) + "<Enter>";
}

class PollingPassTest : public SimulatedDesktopTest {
protected:
    void SetUp() override {
        SimulatedDesktopTest::SetUp();
        state = ResponderState{};
    }

    // The chat window with its newest bubble at the probe point; successive
    // copies take the given texts.
    void ShowBubbles(std::deque<std::u16string> bubbleTexts) {
        chat = OpenChatWindow({100, 200}, 0x00F0F0F0, std::move(bubbleTexts));
    }

    CalibrationSettings settings{{100, 200}, "#F0F0F0", {300, 400}, 500};
    ResponderState state;
    CommandLibrary& passphraseMap = state.passphraseMap;
    std::shared_ptr<SimulatedChatWindow> chat;
};

// The same with the chat as an identified top-level window in front, so that
// the window checks run.
constexpr std::uintptr_t chatHandle = 0x100;
class GuardedPollingPassTest : public PollingPassTest {
protected:
    void SetUp() override {
        PollingPassTest::SetUp();
        Sim().windows = {{chatHandle, 0, 0, 1000, 1000}};
        Sim().foregroundWindow = chatHandle;
        settings.messageWindow = chatHandle;
        settings.inputWindow = chatHandle;
    }

    void ShowChat(std::deque<std::u16string> bubbles) {
        ShowBubbles(std::move(bubbles));
        chat->window = chatHandle;
    }

    // A small window over point, above the chat.
    static constexpr std::uintptr_t decoyHandle = 0x200;
    static void Cover(POINT point) {
        Sim().windows.insert(Sim().windows.begin(),
                             {decoyHandle, point.x - 5, point.y - 5, point.x + 5, point.y + 5});
    }
    static void Uncover() {
        std::erase_if(Sim().windows, [](const SimTopLevelWindow& window) { return window.handle == decoyHandle; });
    }
};
