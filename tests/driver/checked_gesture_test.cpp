// Gestures that the desktop or the chat client did not carry out: the Ctrl+C
// that would reach another window, a copy that copied nothing or landed late,
// and a reply whose typing was refused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "polling_pass_support.h"

constexpr std::uintptr_t otherHandle = 0x300;  // a terminal, or the responder's own console

static const std::string notInFrontWarning = "[WARNING]聊天窗口不在前台 未复制消息\n\n";

class CheckedGestureTest : public GuardedPollingPassTest {
protected:
    void SetUp() override {
        GuardedPollingPassTest::SetUp();
        // The other window lies beside the chat: it covers neither point.
        Sim().windows.push_back({otherHandle, 1000, 0, 1500, 500});
    }

    // Runs action after every click that lands on the probe point.
    static void AfterClicksAtTheProbe(std::function<void()> action) {
        auto chatHook = Sim().onSendInput;
        Sim().onSendInput = [chatHook, action](const std::vector<INPUT>& records) {
            chatHook(records);
            if (!records.empty() && records[0].type == INPUT_MOUSE && Sim().cursor.x == 100 && Sim().cursor.y == 200) {
                action();
            }
        };
    }

    static bool AnyKeyReached(std::uintptr_t window) {
        for (const SimInputBatch& batch : Sim().batches) {
            for (std::size_t i = 0; i < batch.reached.size(); ++i) {
                if (batch.records[i].type == INPUT_KEYBOARD && batch.reached[i] == window) return true;
            }
        }
        return false;
    }
};

TEST_F(CheckedGestureTest, CtrlCIsSentOnlyWhileTheChatIsInFront) {
    struct Case {
        const char* name;
        int troublePasses;
        std::function<void()> afterClick;  // while the trouble lasts
        std::string warning;
    };
    const Case cases[] = {
        // A terminal takes the focus between the triple click and Ctrl+C.
        {"another window comes to the front", 2, [] { Sim().foregroundWindow = otherHandle; }, notInFrontWarning},
        // The responder's console stays in front: the click on the chat does
        // not activate it.
        {"the click does not activate the chat", 2, [] { Sim().foregroundWindow = otherHandle; }, notInFrontWarning},
        // The platform activates the chat 30 ms after the click.
        {"the chat comes shortly after the click", 0, [] {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ShowChat({u"/hello bot"});
        auto passes = std::make_shared<int>(0);
        const bool late = c.troublePasses == 0;
        AfterClicksAtTheProbe([&c, passes, late] {
            if (late) {
                Sim().foregroundWindow = otherHandle;
                SimAt(Sim().nowMs + 30, [] { Sim().foregroundWindow = chatHandle; });
            } else if (*passes < c.troublePasses) {
                c.afterClick();
            }
        });
        SimSetClipboardUnicode(u"operator's text");
        auto console = CaptureConsole();

        for (; *passes < c.troublePasses; ++*passes) RunPollingPass(settings, state);
        EXPECT_FALSE(AnyKeyReached(otherHandle));
        if (c.troublePasses > 0) {
            EXPECT_EQ(SimClipboardUnicode(), u"operator's text");  // nothing was read or written
        }
        Sim().foregroundWindow = chatHandle;
        RunPollingPass(settings, state);

        const std::string transcript = Transcript(*console);
        EXPECT_EQ(MessageCopies(transcript), 1u) << transcript;
        EXPECT_EQ(Count(transcript, notInFrontWarning), c.warning.empty() ? 0u : 1u) << transcript;
        EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});
        if (late) {
            EXPECT_NE(transcript.find(click + "<Sleep 10><Sleep 10><Sleep 10><Sleep 70><Ctrl+C>"), std::string::npos)
                << transcript;
        }
    }
}

TEST_F(CheckedGestureTest, UnknownMessageWindowIsNotChecked) {
    settings.messageWindow = unknownWindow;
    ShowChat({u"/hello bot"});
    Sim().foregroundWindow = otherHandle;
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    EXPECT_EQ(MessageCopies(Transcript(*console)), 1u);
    EXPECT_EQ(Count(Transcript(*console), notInFrontWarning), 0u);
}

TEST_F(CheckedGestureTest, CopyThatChangesNothingNeverAnswersTheOperatorsClipboard) {
    // The chat client drops the injected clicks and keys: the clipboard keeps
    // what the operator copied last, a command.
    ShowChat({});
    SimSetClipboardUnicode(u"/help");
    auto console = CaptureConsole();

    RunPollingPass(settings, state);
    RunPollingPass(settings, state);

    EXPECT_EQ(Transcript(*console), copyGesture + NothingCopied(true) + copyGesture + NothingCopied(false));
    EXPECT_TRUE(chat->sentLines.empty());
    EXPECT_EQ(SimClipboardUnicode(), u"顶替");

    // Once a copy works again, the next failure is warned again.
    chat->bubbles = {u"hi"};
    RunPollingPass(settings, state);
    RunPollingPass(settings, state);
    EXPECT_EQ(Count(Transcript(*console), copyFailedWarning), 2u);
}

TEST_F(CheckedGestureTest, LateCopyWhoseSelectionHidesTheBubbleIsAnsweredOnALaterPass) {
    // The client copies 1.5 s after Ctrl+C, and highlights the text that a
    // triple click selected until a single click clears it: the highlight
    // covers the probe point. Clicks less than 500 ms apart make one multiple
    // click, and a quadruple click selects nothing, so nothing is copied.
    for (const std::int32_t interval : {500, 0}) {
        SCOPED_TRACE(interval);
        SetUp();
        settings.intervalTime = interval;
        ShowChat({u"/ping", u"/ping"});
        passphraseMap["ping"] = "pong";
        chat->copyDelayMs = 1500;
        struct Selection {
            int clicksInARow = 0;
            std::uint64_t lastClickMs = 0;
            bool shown = false;
        };
        auto selection = std::make_shared<Selection>();
        auto chatHook = Sim().onSendInput;
        Sim().onSendInput = [chatHook, selection](const std::vector<INPUT>& records) {
            if (IsCtrlC(records) && !selection->shown) return;
            chatHook(records);
            if (records.empty() || records[0].type != INPUT_MOUSE || Sim().cursor.x != 100 || Sim().cursor.y != 200) {
                return;
            }
            const bool quick = selection->clicksInARow > 0 && Sim().nowMs - selection->lastClickMs < 500;
            selection->clicksInARow = quick ? selection->clicksInARow + 1 : 1;
            selection->lastClickMs = Sim().nowMs;
            selection->shown = selection->clicksInARow == 3;
        };
        Sim().onGetPixel = [selection](int x, int y) -> std::optional<COLORREF> {
            if (selection->shown && x == 100 && y == 200) return 0x00FF9933;
            return std::nullopt;
        };
        auto console = CaptureConsole();

        RunPollingPass(settings, state);
        EXPECT_FALSE(selection->shown);
        EXPECT_TRUE(chat->sentLines.empty());
        chat->copyDelayMs = 50;
        RunPollingPass(settings, state);
        RunPollingPass(settings, state);

        EXPECT_EQ(chat->sentLines, std::vector<std::string>{"pong"});
        // Only the first pass: the answered one leaves its selection, and the
        // highlight is no match.
        EXPECT_EQ(Count(Transcript(*console), copyFailedWarning), 1u);
    }
}

TEST_F(CheckedGestureTest, RefusedClickOrKeyOfTheReplyHoldsItBackWithoutEnter) {
    // The SendInput calls of a pass that answers "/hello bot": 1-3 the triple
    // click, 4 Ctrl+C, 5 the click into the box, 6-8 "我" (down, up, End),
    // 9-11 "在", 12-14 the read-back (Ctrl+A, Ctrl+C, Ctrl+End), 15 Enter.
    struct Case {
        unsigned refusedCall;
        std::string warning;
    };
    const std::string keys = "[WARNING]模拟键盘输入失败\n\n";
    const Case cases[] = {
        {5, "[WARNING]模拟点击失败\n\n"}, {6, keys}, {7, keys}, {10, keys}, {11, keys}, {12, keys}, {13, keys}, {14, keys}, {15, keys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusedCall);
        SetUp();
        ShowChat({u"/hello bot"});
        Sim().failingOnce["SendInput"] = c.refusedCall;
        auto console = CaptureConsole();

        RunPollingPass(settings, state);
        const std::string first = Transcript(*console);
        EXPECT_EQ(Count(first, "<Enter>"), 0u) << first;
        EXPECT_EQ(Count(first, c.warning), 1u) << first;
        EXPECT_TRUE(chat->sentLines.empty());
        EXPECT_EQ(state.heldBackLines, std::vector<std::string>{"我在"});

        RunPollingPass(settings, state);
        const std::string both = Transcript(*console);
        EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});
        EXPECT_EQ(both.substr(first.size()),
                  "<Sleep 500>" + clickIntoTheBox + "<Ctrl+A><Delete><type 我在>" + ReadBack() + "<Enter>");
        EXPECT_EQ(Count(both, "<err>"), 1u) << both;
    }
}
