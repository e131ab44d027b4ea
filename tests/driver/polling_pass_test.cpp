#include <gtest/gtest.h>

#include <string>

#include "polling_pass_support.h"

TEST_F(PollingPassTest, NoMatchWaitsAndSamplesOnly) {
    // An interval of 0 must still go through Sleep, hence the expected <Sleep 0>.
    for (const std::int32_t interval : {500, 0}) {
        SCOPED_TRACE(interval);
        SetUp();
        settings.intervalTime = interval;
        // A COLORREF keeps red in its lowest byte, so this is #F1F0F0, one step of red away from
        // the calibrated #F0F0F0: the comparison has no tolerance.
        Sim().pixels[{100, 200}] = 0x00F0F0F1;
        auto console = CaptureConsole();

        for (int pass = 0; pass < 3; ++pass) RunPollingPass(settings, state);

        const std::string wait = "<Sleep " + std::to_string(interval) + ">";
        EXPECT_EQ(Transcript(*console), wait + wait + wait);
        // The transcript does not show clipboard access, so the call names are checked as well.
        for (const std::string& name : SimCallNames()) {
            EXPECT_TRUE(name == "Sleep" || name == "GetDC" || name == "GetPixel" ||
                        name == "ReleaseDC")
                << name;
        }
    }
}

TEST_F(PollingPassTest, CommandIsCopiedLoggedAnsweredAndReplacedByThePlaceholder) {
    ShowBubbles({u"/hello bot"});
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    EXPECT_EQ(Transcript(*console),
              copyGesture + Received("/hello bot") + CommandLog("hello bot") + ChatLine("我在"));
    EXPECT_EQ(SimClipboardUnicode(), u"顶替");
    EXPECT_EQ(Sim().nowMs, 500u + 200 + 100 + 80 + 20 + 5);
}

TEST_F(PollingPassTest, MessageThatIsNoCommandIsLoggedAndSkipped) {
    // A leading space, a full-width solidus and an empty text are no commands.
    const std::pair<std::u16string, std::string> messages[] = {
        {u"hello", "hello"},
        {u" /hello", " /hello"},
        {u"\uFF0Fhello", "／hello"},
        {u"", ""},
        {u"line\nbreak\n", "line\nbreak"},
    };
    // The second member is the echo in UTF-8. In the last pair the final line break is dropped
    // from it while the inner one stays.
    for (const auto& [bubble, logged] : messages) {
        SCOPED_TRACE(logged);
        SetUp();
        // An empty text in the queue is still a copy: the clipboard changes, so the message is
        // received and logged, unlike with an empty queue.
        ShowBubbles({bubble});
        auto console = CaptureConsole();

        RunPollingPass(settings, state);

        EXPECT_EQ(Transcript(*console), copyGesture + Received(logged) + skipped);
        EXPECT_EQ(SimClipboardUnicode(), u"顶替");
        // Checked inside the loop, before the next SetUp starts over.
        EXPECT_EQ(SimLeakReport(), "");
    }
}

// What follows the solidus is an empty string; it is looked up like other command text and gets
// the reply for an unknown command.
TEST_F(PollingPassTest, LoneSolidusEvaluatesTheEmptyCommandText) {
    ShowBubbles({u"/"});
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    EXPECT_EQ(Transcript(*console),
              copyGesture + Received("/") + CommandLog("") + ChatLine("不存在的指令"));
}

TEST_F(PollingPassTest, EmptyReplyStillClicksTheInputBoxAndPressesEnter) {
    // The entry exists with an empty value, which is not the same as an unknown command: that
    // would be answered with a text.
    passphraseMap["quiet"] = "";
    ShowBubbles({u"/quiet"});
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    EXPECT_EQ(Transcript(*console), copyGesture + Received("/quiet") + CommandLog("quiet") + ChatLine(""));
}

TEST_F(PollingPassTest, FailedReadIsReportedAndNothingIsTyped) {
    struct Case {
        const char* failing;  // platform function that fails
        std::deque<std::u16string> bubbles;
        std::string errors;
        int heldClipboardWaits = 0;  // the read's and the placeholder's
    };
    const Case cases[] = {
        // A platform without a change count: the clipboard is read as it is,
        // and the chat client copied nothing onto an empty one.
        {"GetClipboardSequenceNumber", {}, "[ERROR]剪贴板内容非文本格式\n\n"},
        // The client copied, but another program holds the clipboard when it
        // is read: the placeholder fails too, and its warning comes first.
        {"OpenClipboard", {u"/hello bot"}, "[WARNING]文本复制失败\n\n[ERROR]无法打开剪贴板\n\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors);
        SetUp();
        ShowBubbles(c.bubbles);
        Sim().failing.insert(c.failing);
        auto console = CaptureConsole();

        RunPollingPass(settings, state);

        EXPECT_EQ(Transcript(*console),
                  copyGesture + Repeat(heldClipboardWait, c.heldClipboardWaits) + Err(c.errors) + clickIntoTheBox);
        // The placeholder is written even though the read failed.
        if (c.bubbles.empty()) {
            EXPECT_EQ(SimClipboardUnicode(), u"顶替");
        }
        EXPECT_EQ(SimLeakReport(), "");
    }
}

TEST_F(PollingPassTest, FailedPlaceholderWriteWarnsAndTheMessageIsStillAnswered) {
    ShowBubbles({u"/hello bot"});
    Sim().failing.insert("SetClipboardData");
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    // The read-back of the box writes the placeholder too.
    const std::string failed = Err("[WARNING]文本复制失败\n\n");
    EXPECT_EQ(Transcript(*console), copyGesture + failed + Received("/hello bot") + CommandLog("hello bot") +
                                        clickIntoTheBox + "<type 我在><Ctrl+A><Ctrl+C><Sleep 1><Sleep 1><Sleep 1><Sleep 1><Sleep 1>" + failed +
                                        "<Ctrl+End><Enter>");
}

TEST_F(PollingPassTest, ErrorColourIsNeverAMatchEvenWhenItWasCalibrated) {
    for (const std::string colour : {"#INVALID", "#ERROR"}) {
        SCOPED_TRACE(colour);
        SetUp();
        ShowBubbles({u"/hello bot"});
        // Two ways to fail a sample: GetPixel returns CLR_INVALID, or there is no device context
        // to read from.
        if (colour == "#INVALID") {
            Sim().pixels[{100, 200}] = CLR_INVALID;
        } else {
            Sim().failing.insert("GetDC");
        }
        // The calibrated colour is set to the error text itself, so a plain comparison of strings
        // would match and set off a copy.
        settings.messageCoordColor = colour;
        auto console = CaptureConsole();

        RunPollingPass(settings, state);

        EXPECT_EQ(Transcript(*console), "<Sleep 500>");
        EXPECT_TRUE(chat->sentLines.empty());
        EXPECT_EQ(SimLeakReport(), "");
    }
}

TEST_F(PollingPassTest, LibraryLivesAcrossPassesAndAnUnchangedBubbleIsHandledAgain) {
    ShowBubbles({u"/setPassphrase ping&pong", u"/ping"});
    auto console = CaptureConsole();

    RunPollingPass(settings, state);
    RunPollingPass(settings, state);
    // The bubble is still there, but Ctrl+C copies nothing new: the clipboard
    // is not read at all.
    RunPollingPass(settings, state);

    EXPECT_EQ(Transcript(*console),
              copyGesture + Received("/setPassphrase ping&pong") +
                  CommandLog("setPassphrase ping&pong") + ChatLine("指令添加/设置成功") +
                  copyGestureAfterReply + Received("/ping") + CommandLog("ping") + ChatLine("pong") +
                  copyGestureAfterReply + NothingCopied(true));
    EXPECT_EQ(passphraseMap.at("ping"), "pong");
}

TEST_F(PollingPassTest, PassphraseListSendsTheInterimLineThenWaitsThenTheList) {
    ShowBubbles({u"/passphraseList"});
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    EXPECT_EQ(Transcript(*console),
              copyGesture + Received("/passphraseList") + CommandLog("passphraseList") +
                  ChatLine("请稍后...") + "<Sleep 1000>" +
                  ChatLine("当前存在5个指令▣\n\n"
                           "◈指令：help 作用：输出Bot说明\n"
                           "◈指令：setPassphrase 作用：添加/设置指令\n"
                           "◈指令：rmPassphrase 作用：删除指令\n"
                           "◈指令：passphraseList 作用：输出指令列表\n"
                           "◈指令：hello bot 作用：输出\"我在\""));
    EXPECT_EQ(Sim().nowMs, 500u + 200 + 100 + 80 + 20 + 5 + 1000 + 20 + 5);
}

TEST_F(PollingPassTest, ClipboardIsReadAfterThePauseThatFollowsCtrlCAndALateCopyIsWaitedFor) {
    // The client fills the clipboard some time after Ctrl+C. Within the 80 ms
    // pause costs nothing more; later, the pass waits in 10 ms steps for the
    // clipboard to change, up to a second; a platform that cannot tell the
    // change is not waited for.
    struct Case {
        std::uint64_t delay;
        bool changeCountKnown;
        int extraSteps;  // of 10 ms
        bool answered;
    };
    const Case cases[] = {
        {0, true, 0, true},    {50, true, 0, true},     {80, true, 0, true},       {81, true, 1, true},
        {390, true, 31, true}, {1000, true, 92, true},  {1081, true, 0, false},  {50, false, 0, true},
        {300, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delay) + (c.changeCountKnown ? "" : ", change count unknown"));
        SetUp();
        ShowBubbles({u"/hello bot"});
        chat->copyDelayMs = c.delay;
        if (!c.changeCountKnown) Sim().failing.insert("GetClipboardSequenceNumber");
        auto console = CaptureConsole();

        RunPollingPass(settings, state);

        std::string steps;
        for (int step = 0; step < c.extraSteps; ++step) steps += "<Sleep 10>";
        const std::string notAnswered = c.changeCountKnown
                                            ? NothingCopied(true)
                                            : Err("[ERROR]剪贴板内容非文本格式\n\n") + clickIntoTheBox;
        // Nor is the box read back there.
        const std::string line = c.changeCountKnown ? ChatLine("我在") : clickIntoTheBox + "<type 我在><Enter>";
        const std::string after = c.answered ? Received("/hello bot") + CommandLog("hello bot") + line : notAnswered;
        EXPECT_EQ(Transcript(*console), copyGesture + steps + after);
        EXPECT_EQ(chat->sentLines, c.answered ? std::vector<std::string>{"我在"} : std::vector<std::string>{});
        if (c.answered) {
            EXPECT_EQ(Sim().nowMs, 500u + 200 + 100 + 80 + 10 * c.extraSteps + 20 + (c.changeCountKnown ? 5 : 0));
        }
    }
}

TEST_F(PollingPassTest, RefusedInputIsWarnedWhereItHappens) {
    // Nothing is selected or copied: the clipboard is not read, and even the
    // click that would clear a selection is refused.
    ShowBubbles({u"/hello bot"});
    Sim().failing.insert("SendInput");
    auto console = CaptureConsole();

    RunPollingPass(settings, state);

    const std::string refusedClick = "<refused>" + Err("[WARNING]模拟点击失败\n\n");
    EXPECT_EQ(Transcript(*console), "<Sleep 500>" + Move("100,200") + "<Sleep 200>" + refusedClick + refusedClick +
                                        refusedClick + "<Sleep 100><refused>" + Err("[WARNING]模拟键盘输入失败\n\n") +
                                        "<Sleep 80>" + LateCopyWaitInFull() + Err(copyFailedWarning) +
                                        Move("100,200") + "<Sleep 0>" + refusedClick + Move("300,400") +
                                        "<Sleep 20>" + refusedClick);
    EXPECT_TRUE(chat->sentLines.empty());
}

TEST_F(PollingPassTest, HeldClipboardIsReportedAndTheCommandAnsweredOnceItIsFree) {
    passphraseMap["ping"] = "pong";
    ShowBubbles({u"/ping"});
    // Another program holds the clipboard: the client's copy is lost as well.
    Sim().clipboardHeldElsewhere = true;
    auto console = CaptureConsole();

    RunPollingPass(settings, state);
    RunPollingPass(settings, state);
    EXPECT_EQ(SimLeakReport(), "");
    // It lets go during the next interval.
    SimAt(Sim().nowMs + 100, [] { Sim().clipboardHeldElsewhere = false; });
    RunPollingPass(settings, state);
    RunPollingPass(settings, state);

    // The lost copy leaves the clipboard unchanged: nothing is read.
    const std::string placeholderFailed = "[WARNING]文本复制失败\n\n";
    EXPECT_EQ(Transcript(*console), copyGesture + NothingCopied(true, placeholderFailed) + copyGesture +
                                        NothingCopied(false, placeholderFailed) + copyGesture + Received("/ping") +
                                        CommandLog("ping") + ChatLine("pong") + copyGestureAfterReply +
                                        NothingCopied(true));
    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"pong"});
}

TEST_F(PollingPassTest, ControlCharactersAreEscapedInTheEchoesOnlyAndTypedAsTheyAre) {
    passphraseMap["\x1b]0;t\x07"] = "\x1b[2J\xc2\x9b";
    ShowBubbles({u"/\x1b]0;t\x07", u"\x1b" "c\u009b"});
    auto console = CaptureConsole();

    RunPollingPass(settings, state);
    RunPollingPass(settings, state);

    EXPECT_EQ(Transcript(*console), copyGesture + Received("/\\x1b]0;t\\x07") + CommandLog("\\x1b]0;t\\x07") +
                                        ChatLine("\x1b[2J\xc2\x9b") + copyGestureAfterReply + Received("\\x1bc\\u009b") +
                                        skipped);
    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"\x1b[2J\xc2\x9b"});
}

TEST_F(PollingPassTest, RowHighlightUnderThePointerDoesNotSilenceLaterPasses) {
    ShowBubbles({u"hi", u"/hello bot"});
    // The client highlights the message row under the pointer.
    Sim().onGetPixel = [](int, int y) -> std::optional<COLORREF> {
        // The whole row changes colour, so x is not compared. With the probe at y = 200, a pointer
        // from 181 to 219 gives #D0D0D0, which does not match.
        if (Sim().cursor.y > y - 20 && Sim().cursor.y < y + 20) return 0x00D0D0D0;
        // No value leaves the pixel as the simulator has it, here the matching bubble colour.
        return std::nullopt;
    };
    auto console = CaptureConsole();

    RunPollingPass(settings, state);
    RunPollingPass(settings, state);

    // The first pass types nothing but still ends at (300, 400), outside the row. Left at the
    // probe, the pointer would make the second pass sample the highlight and do nothing beyond its
    // sleep.
    EXPECT_EQ(Transcript(*console), copyGesture + Received("hi") + skipped + copyGesture + Received("/hello bot") +
                                        CommandLog("hello bot") + ChatLine("我在"));
}

TEST_F(PollingPassTest, OwnReplyShownAsTheNewestBubbleIsNeverAnsweredAndLoggedOnce) {
    // The client shows the responder's replies where incoming messages show;
    // a selection may end with line breaks the reply did not have.
    ShowBubbles({u"/setPassphrase 回声&/回声", u"指令添加/设置成功", u"/回声", u"/回声\n", u"/回声", u"/hello bot",
                 u"我在", u"/hello bot"});
    auto console = CaptureConsole();

    for (int pass = 0; pass < 8; ++pass) RunPollingPass(settings, state);

    // The own reply read shows the reply in the chat: no more watching.
    const auto ownReply = [](const std::string& text) {
        return copyGestureAfterReply + Received(text) + "[INFO]消息与上一条回复相同 跳过\n\n" + clickIntoTheBox;
    };
    EXPECT_EQ(Transcript(*console),
              copyGesture + Received("/setPassphrase 回声&/回声") + CommandLog("setPassphrase 回声&/回声") +
                  ChatLine("指令添加/设置成功") + ownReply("指令添加/设置成功") + copyGesture + Received("/回声") +
                  CommandLog("回声") + ChatLine("/回声") + ownReply("/回声") +
                  // read again: nothing more is logged
                  copyGesture + clickIntoTheBox +
                  // a peer who repeats a command is answered each time
                  copyGesture + Received("/hello bot") + CommandLog("hello bot") + ChatLine("我在") +
                  ownReply("我在") + copyGesture + Received("/hello bot") + CommandLog("hello bot") +
                  ChatLine("我在"));
    EXPECT_EQ(chat->sentLines, (std::vector<std::string>{"指令添加/设置成功", "/回声", "我在", "我在"}));
}
