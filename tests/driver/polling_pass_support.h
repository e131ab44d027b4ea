#pragma once
// What the polling pass tests share: the console lines and desktop actions of
// a pass on the simulated desktop, and a fixture with the chat window's probe
// at (100, 200), its input box at (300, 400) and a 500 ms interval.
#include <deque>
#include <memory>
#include <string>

#include "console_transcript.h"
#include "driver/polling_cycle.h"
#include "sim/sim_control.h"
#include "tests/support/simulated_chat_window.h"
#include "tests/support/simulated_desktop_test.h"

inline std::string Move(const std::string& position) {
    return "<SetCursorPos " + position + ">[INFO]模拟鼠标移动成功\n\n";
}
inline const std::string click = "<click>[INFO]模拟点击成功\n\n";

// The pass up to the clipboard read, with the 500 ms interval.
inline const std::string copyGesture = "<Sleep 500>" + Move("100,200") + "<Sleep 200>" + click + click + click +
                                       "<Sleep 100><Ctrl+C><Sleep 80>";

// The rest of the wait for a copy that never lands: a second in 10 ms steps.
inline std::string LateCopyWaitInFull() {
    std::string steps;
    for (int step = 0; step < 100; ++step) steps += "<Sleep 10>";
    return steps;
}

inline std::string Received(const std::string& message) { return "[INFO]收到消息：" + message + "\n"; }
// A pass that types nothing ends with the pointer moved off the bubble.
inline const std::string pointerOffTheBubble = Move("300,400");
inline const std::string skipped = "[INFO]消息首位非'/' 该消息非指令消息 跳过\n\n" + pointerOffTheBubble;

inline std::string CommandLog(const std::string& passphrase) {
    return "[INFO]消息首位为'/' 该消息为指令消息\n"
           "[INFO]指令内容：" +
           passphrase +
           "\n"
           "[INFO]根据指令库自动回复\n\n";
}

inline std::string ChatLine(const std::string& text) {
    return Move("300,400") + "<Sleep 20>" + click + (text.empty() ? "" : "<type " + text + ">") + "<Enter>";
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

