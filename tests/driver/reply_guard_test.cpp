// The window checks of the polling pass: another window over the probe point
// or the input point, or the focus taken away while a reply is typed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "polling_pass_support.h"

static const std::string probeWarning = "[WARNING]消息位置不在校准时的聊天窗口上 跳过\n\n";
static const std::string inputWarning = "[WARNING]输入框位置不在校准时的聊天窗口上 不发送回复\n\n";
static const std::string focusWarning = "[WARNING]聊天窗口失去焦点 回复未发送\n\n";
static const std::string lastingReminder =
    "[WARNING]聊天窗口已变化或被遮挡 持续60秒 如已移动或重新打开聊天窗口 请重新启动本程序校准\n\n";

class ReplyGuardTest : public GuardedPollingPassTest {
protected:
    // Another window takes the foreground after the afterUnit-th code unit of
    // a line typed into the box (0: right after the click into it), for the
    // next `times` lines.
    static void StealFocus(int afterUnit, int times) {
        auto chatHook = Sim().onSendInput;
        auto typed = std::make_shared<int>(-1);  // units typed since the click; -1: not typing
        auto left = std::make_shared<int>(times);
        Sim().onSendInput = [=](const std::vector<INPUT>& records) {
            chatHook(records);
            const bool clickIntoBox = records[0].type == INPUT_MOUSE &&
                                      (records[0].mi.dwFlags & MOUSEEVENTF_LEFTDOWN) != 0 &&
                                      Sim().cursor.x == 300 && Sim().cursor.y == 400;
            const bool unitDone = *typed >= 0 && records[0].type == INPUT_KEYBOARD && records[0].ki.wVk == VK_END;
            if (clickIntoBox) {
                *typed = 0;
            } else if (unitDone) {
                ++*typed;
            } else {
                return;
            }
            if (*typed == afterUnit && *left > 0) {
                Sim().foregroundWindow = decoyHandle;
                --*left;
                *typed = -1;
            }
        };
    }

    // Every input event reached the chat window.
    static void ExpectOnlyTheChatReached() {
        for (const SimInputBatch& batch : Sim().batches) {
            for (std::uintptr_t window : batch.reached) EXPECT_EQ(window, chatHandle);
        }
    }
};

TEST_F(ReplyGuardTest, TroubleIsWarnedOnceAndTheCommandAnsweredOnceWithItsFirstResultAfterwards) {
    struct Case {
        const char* name;
        std::function<void()> trouble;  // before the first pass
        int troublePasses;              // then it ends
        std::string warning;
        int copies;                     // of the command bubble the passes take
        bool resent;                    // the reply was stopped in the box and typed again
    };
    const Case cases[] = {
        {"probe covered", [] { Cover({100, 200}); }, 2, probeWarning, 1, false},
        // Kept when it is first read, and read once more while it waits.
        {"input point covered", [] { Cover({300, 400}); }, 2, inputWarning, 2, false},
        {"focus stolen right after the click", [] { StealFocus(0, 2); }, 2, focusWarning, 1, true},
        {"focus stolen after the 2nd typed unit", [] { StealFocus(2, 1); }, 1, focusWarning, 1, true},
        {"focus stolen just before Enter", [] { StealFocus(6, 1); }, 1, focusWarning, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        passphraseMap["k"] = "v";
        ShowChat(std::deque<std::u16string>(static_cast<std::size_t>(c.copies), u"/rmPassphrase k"));
        c.trouble();
        auto console = CaptureConsole();

        for (int pass = 0; pass < c.troublePasses; ++pass) RunPollingPass(settings, state);
        EXPECT_TRUE(chat->sentLines.empty());
        Uncover();
        RunPollingPass(settings, state);
        RunPollingPass(settings, state);

        const std::string transcript = Transcript(*console);
        EXPECT_EQ(Count(transcript, c.warning), 1u) << transcript;
        // Besides, a pass after the answer copies nothing new.
        EXPECT_EQ(Count(transcript, "<err>") - Count(transcript, copyFailedWarning), 1u) << transcript;
        // The removal answers with its first result, exactly once, never cut short.
        EXPECT_EQ(chat->sentLines, std::vector<std::string>{"指令删除成功"});
        EXPECT_EQ(passphraseMap.count("k"), 0u);
        EXPECT_TRUE(state.heldBackLines.empty());
        ExpectOnlyTheChatReached();
        EXPECT_EQ(Count(transcript, click + "<Ctrl+A><Delete><type 指令删除成功>" + ReadBack() + "<Enter>"),
                  c.resent ? 1u : 0u)
            << transcript;
    }
}

TEST_F(ReplyGuardTest, CoveredProbeSendsNothingAndWarnsAgainOnlyAfterAPassThatChecked) {
    ShowChat({u"/hello bot"});
    Cover({100, 200});
    auto console = CaptureConsole();

    RunPollingPass(settings, state);
    RunPollingPass(settings, state);
    Sim().pixels[{100, 200}] = 0x00FFFFFF;  // the bubble is gone: nothing is checked
    RunPollingPass(settings, state);
    Sim().pixels[{100, 200}] = 0x00F0F0F0;
    RunPollingPass(settings, state);

    const std::string warned = "<Sleep 500><err>" + probeWarning + "</err>";
    EXPECT_EQ(Transcript(*console), warned + "<Sleep 500><Sleep 500><Sleep 500>");
    Uncover();
    RunPollingPass(settings, state);
    Cover({100, 200});
    RunPollingPass(settings, state);
    EXPECT_EQ(Count(Transcript(*console), probeWarning), 2u);
    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});
}

// A refusal that lasts a minute (a window moved or reopened) is said again
// with its cure, once; after a pass that the guard lets through, a new
// refusal gets its own reminder. Both the probe check and the focus check
// (a reply held back) count.
TEST_F(ReplyGuardTest, ARefusalThatLastsAMinuteIsRemindedOnceUntilTheGuardPasses) {
    struct Case {
        const char* name;
        std::function<void()> trouble;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"probe covered", [] { Cover({100, 200}); }, [] { Uncover(); }},
        {"focus elsewhere", [] { StealFocus(0, 1000); }, [] { Sim().foregroundWindow = chatHandle; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ShowChat(std::deque<std::u16string>(400, u"/hello bot"));
        auto console = CaptureConsole();
        auto runUntil = [&](std::uint64_t ms) {
            while (Sim().nowMs < ms) RunPollingPass(settings, state);
        };
        const auto chatHook = Sim().onSendInput;
        c.trouble();
        const std::uint64_t start = Sim().nowMs;
        runUntil(start + 59000);
        EXPECT_EQ(Count(Transcript(*console), lastingReminder), 0u);
        runUntil(start + 61500);
        EXPECT_EQ(Count(Transcript(*console), lastingReminder), 1u);
        runUntil(start + 130000);
        EXPECT_EQ(Count(Transcript(*console), lastingReminder), 1u);
        EXPECT_TRUE(chat->sentLines.empty());

        c.end();
        Sim().onSendInput = chatHook;
        RunPollingPass(settings, state);
        ASSERT_FALSE(chat->sentLines.empty());
        EXPECT_EQ(chat->sentLines[0], "我在");
        c.trouble();
        const std::uint64_t again = Sim().nowMs;
        runUntil(again + 61500);
        EXPECT_EQ(Count(Transcript(*console), lastingReminder), 2u) << c.name;
    }
}

TEST_F(ReplyGuardTest, StoppedInterimLineIsHeldBackWithTheReplyItBelongsTo) {
    ShowChat({u"/passphraseList"});
    StealFocus(0, 1);
    auto console = CaptureConsole();

    RunPollingPass(settings, state);
    EXPECT_EQ(state.heldBackLines.size(), 2u);
    RunPollingPass(settings, state);
    RunPollingPass(settings, state);

    ASSERT_EQ(chat->sentLines.size(), 2u);
    EXPECT_EQ(chat->sentLines[0], "请稍后...");
    EXPECT_EQ(chat->sentLines[1].rfind("当前存在5个指令▣", 0), 0u);
    EXPECT_EQ(Count(Transcript(*console), focusWarning), 1u);
    ExpectOnlyTheChatReached();
}

TEST_F(ReplyGuardTest, UnknownRecordingIsNotChecked) {
    settings.messageWindow = unknownWindow;
    settings.inputWindow = unknownWindow;
    ShowBubbles({u"/hello bot"});
    Cover({100, 200});
    Cover({300, 400});
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});
    EXPECT_EQ(Transcript(*console).find("<err>"), std::string::npos);
}

// Where the desktop tells only which window has the focus, a window over a
// point gets the click meant for the chat, and with it the focus: the focus
// checks then keep every key from it, and the reply comes once it has gone.
TEST_F(ReplyGuardTest, WithoutPlacesAWindowOverAPointGetsAClickButNoKey) {
    struct Case {
        const char* name;
        POINT covered;
        std::string warning;
    };
    const Case cases[] = {
        {"probe covered", {100, 200}, "[WARNING]聊天窗口不在前台 未复制消息\n\n"},
        {"input point covered", {300, 400}, focusWarning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        settings.windowPlacesKnown = false;
        ShowChat({u"/hello bot"});
        Cover(c.covered);
        auto console = CaptureConsole();

        RunPollingPass(settings, state);
        RunPollingPass(settings, state);
        EXPECT_TRUE(chat->sentLines.empty());
        Uncover();
        RunPollingPass(settings, state);
        RunPollingPass(settings, state);

        const std::string transcript = Transcript(*console);
        EXPECT_EQ(Count(transcript, c.warning), 1u) << transcript;
        EXPECT_EQ(Count(transcript, probeWarning) + Count(transcript, inputWarning), 0u) << transcript;
        EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});
        bool decoyClicked = false;
        for (const SimInputBatch& batch : Sim().batches) {
            for (std::size_t i = 0; i < batch.reached.size(); ++i) {
                if (batch.reached[i] != decoyHandle) continue;
                decoyClicked = true;
                EXPECT_EQ(batch.records[i].type, static_cast<DWORD>(INPUT_MOUSE)) << "a key reached the window over the point";
            }
        }
        EXPECT_TRUE(decoyClicked);
    }
}

TEST_F(ReplyGuardTest, ChatThatComesToTheFrontShortlyAfterTheClickIsTypedInto) {
    ShowChat({u"/hello bot"});
    StealFocus(0, 1);
    auto console = CaptureConsole();
    RunPollingPass(settings, state);
    ASSERT_EQ(state.heldBackLines, std::vector<std::string>{"我在"});

    // The platform activates the chat 30 ms after the click into its box.
    auto chatHook = Sim().onSendInput;
    Sim().onSendInput = [chatHook](const std::vector<INPUT>& records) {
        chatHook(records);
        if (records[0].type == INPUT_MOUSE && (records[0].mi.dwFlags & MOUSEEVENTF_LEFTDOWN) != 0) {
            Sim().foregroundWindow = decoyHandle;
            SimAt(Sim().nowMs + 30, [] { Sim().foregroundWindow = chatHandle; });
        }
    };
    RunPollingPass(settings, state);

    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});
    EXPECT_NE(Transcript(*console).find(click + "<Sleep 10><Sleep 10><Sleep 10><Ctrl+A><Delete><type 我在>" +
                                        ReadBack() + "<Enter>"),
              std::string::npos);
    EXPECT_EQ(Count(Transcript(*console), focusWarning), 1u);
}
