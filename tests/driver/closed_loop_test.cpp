// Every gesture's effect seen: a reply read back from the box before Enter,
// confirmed by the chat after it, each message evaluated once, a command
// read while the box is covered kept for later, and nothing but the reply
// sent.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/input_box.h"
#include "polling_pass_support.h"

static const std::string incompleteWarning = "[WARNING]输入框中的回复不完整 未发送\n\n";
static const std::string enterWarning = "[WARNING]回车键未发送回复 请在聊天软件中设置按回车键发送消息\n\n";
static const std::string focusWarning = "[WARNING]聊天窗口失去焦点 回复未发送\n\n";
static const std::string inputWarning = "[WARNING]输入框位置不在校准时的聊天窗口上 不发送回复\n\n";

constexpr std::uintptr_t otherHandle = 0x300;
constexpr COLORREF selectionColour = 0x00FF9933;

// Another program holds the clipboard from fromMs to untilMs from now.
static void HoldTheClipboard(std::uint64_t fromMs, std::uint64_t untilMs) {
    SimAt(Sim().nowMs + fromMs, [] { Sim().clipboardHeldElsewhere = true; });
    SimAt(Sim().nowMs + untilMs, [] { Sim().clipboardHeldElsewhere = false; });
}

class ClosedLoopTest : public GuardedPollingPassTest {
protected:
    // Runs action after every batch the chat takes, with the batch.
    static void AfterEachBatch(std::function<void(const std::vector<INPUT>&)> action) {
        auto chatHook = Sim().onSendInput;
        Sim().onSendInput = [chatHook, action](const std::vector<INPUT>& records) {
            chatHook(records);
            action(records);
        };
    }
    // Runs action once, right after the first Ctrl+C into the input box.
    static void AfterTheFirstCopyOfTheBox(std::function<void()> action) {
        auto once = std::make_shared<bool>(true);
        AfterEachBatch([once, action](const std::vector<INPUT>& records) {
            if (*once && IsCtrlC(records) && Sim().cursor.x == 300) {
                *once = false;
                action();
            }
        });
    }
};

TEST_F(ClosedLoopTest, EveryCommandIsEvaluatedOnceAndItsReplySentExactlyOnce) {
    struct Case {
        const char* name;
        std::deque<std::u16string> bubbles;
        // Before the first pass; gets the pass count so far for the later ones.
        std::function<void(SimulatedChatWindow&, const int& pass)> setUp;
        int passes;
        std::vector<std::string> sent;
        std::map<std::string, std::size_t> counts;  // in the transcript
        std::u16string boxAfterwards;
    };
    const std::u16string remove = u"/rmPassphrase k";
    const Case cases[] = {
        {"a streak of eight, each after the reply before showed",
         std::deque<std::u16string>(8, u"/签到"),
         [](SimulatedChatWindow& chat, const int&) { chat.nextMessageAfterSendMs = 300; },
         8,
         std::vector<std::string>(8, "签到成功"),
         {{Received("/签到"), 8}},
         u""},
        {"a swallowed paste: the box takes nothing of the first put",
         {remove},
         [](SimulatedChatWindow& chat, const int&) { chat.dropsUnit = [](std::size_t unit) { return unit < 6; }; },
         2,
         {"指令删除成功"},
         {{"<type 指令删除成功>" + ReadBack(true, 6) + "<Ctrl+A><Delete><type 指令删除成功>" + ReadBack() + "<Enter>", 1}},
         u""},
        {"a box still working through a long typed reply when its copy is asked for",
         {u"/long"},
         // the copy lands well after the 300 ms that tell an empty box
         [](SimulatedChatWindow& chat, const int&) { chat.boxCopyDelayMs = 400; },
         1,
         {std::string(500, 'x')},
         {{ReadBack(true), 0}, {"<Ctrl+A><Delete>", 0}, {incompleteWarning, 0}, {"<Enter>", 1}},
         u""},
        {"a client that copies slowly, its box as slowly as its messages",
         {remove},
         // the box's copy lands after the 300 ms, within what the message's took
         [](SimulatedChatWindow& chat, const int&) {
             chat.copyDelayMs = 600;
             chat.boxCopyDelayMs = 600;
         },
         1,
         {"指令删除成功"},
         {{"<Ctrl+A><Delete>", 0}, {incompleteWarning, 0}, {"<Enter>", 1}},
         u""},
        {"a dropped key",
         {remove},
         [](SimulatedChatWindow& chat, const int&) { chat.dropsUnit = [](std::size_t unit) { return unit == 1; }; },
         2,
         {"指令删除成功"},
         {{"<Ctrl+A><Delete><type 指令删除成功>", 1}, {incompleteWarning, 0}},
         u""},
        {"a box that takes no reply until the third pass",
         {remove},
         [](SimulatedChatWindow& chat, const int& pass) {
             chat.dropsUnit = [&pass](std::size_t) { return pass < 2; };
         },
         3,
         {"指令删除成功"},
         {{incompleteWarning, 1}, {"<Enter>", 1}, {Received(SimUtf8(remove)), 1}},
         u""},
        {"Enter that does not send",
         {remove, remove, remove, u"/hello bot"},
         [](SimulatedChatWindow& chat, const int&) { chat.enterSends = false; },
         4,
         {},
         // the first repeat is logged with the warning, later ones say nothing
         {{enterWarning, 1}, {Received(SimUtf8(remove)), 2}, {"<Ctrl+A><Delete><type 我在>", 1}},
         u"我在\n"},
        {"a client whose probe never changes: the own reply read, then the command again",
         {remove, u"指令删除成功", remove},
         [](SimulatedChatWindow&, const int&) {},
         3,
         {"指令删除成功", "指令删除失败 指令不存在"},
         {{"[INFO]消息与上一条回复相同 跳过\n\n", 1}},
         u""},
        {"a client whose probe never changes: the command again, the box empty",
         {u"/hello bot", u"/hello bot"},
         [](SimulatedChatWindow&, const int&) {},
         2,
         {"我在", "我在"},
         // the box is read first, and found empty
         {{tripleClickAndCopy + clickIntoTheBox + ReadBack(true) + Received("/hello bot"), 1}},
         u""},
        {"the read-back refused by the focus check",
         {remove},
         [](SimulatedChatWindow&, const int& pass) {
             Sim().windows.push_back({otherHandle, 1000, 0, 1500, 500});
             AfterEachBatch([&pass](const std::vector<INPUT>& records) {
                 if (pass == 0 && IsCtrlChord(records, 0x41)) Sim().foregroundWindow = otherHandle;
             });
         },
         2,
         {"指令删除成功"},
         {{focusWarning, 1}, {"<Ctrl+A><Delete><type 指令删除成功>" + ReadBack() + "<Enter>", 1}},
         u""},
        {"another program's text on the clipboard when the box is copied",
         {remove},
         [](SimulatedChatWindow&, const int&) {
             AfterTheFirstCopyOfTheBox([] { SimSetClipboardUnicode(u"rm -rf ~"); });
         },
         2,
         {"指令删除成功"},
         {{"<Ctrl+A><Delete><type 指令删除成功>", 1}, {incompleteWarning, 0}},
         u""},
        {"the clipboard held by another program while the box is copied",
         {remove},
         [](SimulatedChatWindow&, const int&) { AfterTheFirstCopyOfTheBox([] { HoldTheClipboard(0, 2500); }); },
         2,
         {"指令删除成功"},
         // the lost copies (both puts' read-backs) look like an empty box: the reply waits for the next pass
         {{incompleteWarning, 1}, {"<Enter>", 1}},
         u""},
        {"the box's copier holding the clipboard open a moment after its copy lands",
         {remove},
         [](SimulatedChatWindow& chat, const int&) {
             const std::uint64_t landing = chat.boxCopyDelayMs;
             AfterTheFirstCopyOfTheBox([landing] { HoldTheClipboard(landing, landing + 30); });
         },
         1,
         {"指令删除成功"},
         {{"[WARNING]文本复制失败", 0}, {incompleteWarning, 0}, {"<Enter>", 1}},
         u""},
        {"the clipboard taken between the box's copy and its read",
         {remove},
         [](SimulatedChatWindow& chat, const int&) {
             // taken in the very millisecond the box's copy lands, before any read
             const std::uint64_t landing = chat.boxCopyDelayMs;
             AfterTheFirstCopyOfTheBox([landing] { HoldTheClipboard(landing, 600); });
         },
         2,
         {"指令删除成功"},
         // nothing is known of the box: the reply waits, with the read's error
         {{Err("[WARNING]文本复制失败\n\n[ERROR]无法打开剪贴板\n\n"), 1}, {incompleteWarning, 0}, {"<Enter>", 1}},
         u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        passphraseMap["k"] = "v";
        passphraseMap["long"] = std::string(500, 'x');
        passphraseMap["签到"] = "签到成功";
        ShowChat(c.bubbles);
        int pass = 0;
        c.setUp(*chat, pass);
        auto console = CaptureConsole();

        for (; pass < c.passes; ++pass) RunPollingPass(settings, state);

        const std::string transcript = Transcript(*console);
        EXPECT_EQ(chat->sentLines, c.sent) << transcript;
        for (const auto& [part, times] : c.counts) EXPECT_EQ(Count(transcript, part), times) << part << transcript;
        EXPECT_EQ(chat->inputBox, c.boxAfterwards);
        EXPECT_EQ(SimClipboardUnicode(), u"顶替");
        EXPECT_TRUE(state.heldBackLines.empty());
    }
}

TEST_F(ClosedLoopTest, CommandReadWhileTheBoxIsCoveredIsAnsweredOnceItIsFreeWithoutASecondRead) {
    passphraseMap["k"] = "v";
    ShowChat({u"/rmPassphrase k", u"/rmPassphrase k"});
    Cover({300, 400});
    auto console = CaptureConsole();

    RunPollingPass(settings, state);
    // The selection of the gesture stays on the message and hides its colour.
    Sim().pixels[{100, 200}] = selectionColour;
    RunPollingPass(settings, state);
    EXPECT_TRUE(chat->sentLines.empty());
    Uncover();
    RunPollingPass(settings, state);

    const std::string transcript = Transcript(*console);
    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"指令删除成功"});
    EXPECT_EQ(MessageCopies(transcript), 1u) << transcript;
    EXPECT_EQ(Count(transcript, inputWarning), 1u) << transcript;
    // The pass that answers it goes straight to the box.
    EXPECT_NE(transcript.find("<Sleep 500><Sleep 500>" + ChatLine("指令删除成功")), std::string::npos) << transcript;
}

TEST_F(ClosedLoopTest, NewerMessageReadWhileACommandIsKeptTakesItsPlace) {
    ShowChat({u"/help", u"/hello bot"});
    Cover({300, 400});
    auto console = CaptureConsole();

    RunPollingPass(settings, state);
    RunPollingPass(settings, state);
    Uncover();
    RunPollingPass(settings, state);

    EXPECT_EQ(chat->sentLines, std::vector<std::string>{"我在"});
}

TEST_F(ClosedLoopTest, TripleClickWaitsOutTheDoubleClickTimeSinceTheLastClickAtTheProbe) {
    // A copy that fails clicks at the probe to clear its selection; the next
    // triple click must not join that click, whatever the interval.
    struct Case {
        std::int32_t interval;
        UINT doubleClickTime;
        std::string pause;  // before the next triple click
    };
    // The click into the box after the one at the probe takes 20 ms.
    const Case cases[] = {{0, 500, "<Sleep 481>"}, {0, 900, "<Sleep 881>"}, {100, 500, "<Sleep 381>"},
                          {500, 500, "<Sleep 200>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        SetUp();
        Sim().doubleClickTime = c.doubleClickTime;
        settings.intervalTime = c.interval;
        ShowChat({});
        auto console = CaptureConsole();

        RunPollingPass(settings, state);
        RunPollingPass(settings, state);

        const std::string transcript = Transcript(*console);
        const std::string second = "<Sleep " + std::to_string(c.interval) + ">" + Move("100,200") + c.pause + click;
        EXPECT_NE(transcript.find(second), std::string::npos) << transcript;
    }
}

// The box check's click and the reply's click both go to the input point; a
// GTK entry that joins them into a double click takes no keys after it.
TEST_F(ClosedLoopTest, ClicksAtTheInputPointNeverJoinIntoADoubleClick) {
    for (UINT doubleClickTime : {500u, 900u}) {
        SCOPED_TRACE(doubleClickTime);
        SetUp();
        Sim().doubleClickTime = doubleClickTime;
        // The probe never changes: the second pass checks the box before it answers.
        ShowChat({u"/hello bot", u"/hello bot"});
        std::vector<std::uint64_t> clicksAtTheInputPoint;
        AfterEachBatch([&clicksAtTheInputPoint](const std::vector<INPUT>& records) {
            if (!records.empty() && records[0].type == INPUT_MOUSE && Sim().cursor.x == 300) {
                clicksAtTheInputPoint.push_back(Sim().nowMs);
            }
        });
        auto console = CaptureConsole();

        RunPollingPass(settings, state);
        RunPollingPass(settings, state);

        EXPECT_EQ(chat->sentLines, (std::vector<std::string>{"我在", "我在"}));
        ASSERT_EQ(clicksAtTheInputPoint.size(), 3u) << Transcript(*console);
        EXPECT_GT(clicksAtTheInputPoint[2] - clicksAtTheInputPoint[1], doubleClickTime);
    }
}

TEST_F(ClosedLoopTest, PassThatAnswersNothingClearsTheSelectionThatWouldGrowOverTheNextMessage) {
    // The client keeps a triple click's selection until a click elsewhere,
    // and a selection at the end of the list grows over the messages added
    // after it, so the probe shows its colour.
    const std::deque<std::u16string> cases[] = {
        {u"hi", u"/hello bot"},                        // no command
        {u"/hello bot", u"我在", u"/setPassphrase a&b"},  // the own reply
    };
    for (const auto& bubbles : cases) {
        SetUp();
        ShowChat(bubbles);
        auto selected = std::make_shared<bool>(false);
        AfterEachBatch([selected](const std::vector<INPUT>& records) {
            if (records.empty() || records[0].type != INPUT_MOUSE) return;
            *selected = Sim().cursor.x == 100 && Sim().cursor.y == 200;
        });
        Sim().onGetPixel = [selected](int x, int y) -> std::optional<COLORREF> {
            if (*selected && x == 100 && y == 200) return selectionColour;
            return std::nullopt;
        };
        auto console = CaptureConsole();

        for (std::size_t pass = 0; pass < bubbles.size(); ++pass) RunPollingPass(settings, state);

        EXPECT_EQ(MessageCopies(Transcript(*console)), bubbles.size());
        EXPECT_EQ(chat->sentLines.back(), bubbles.size() == 2 ? "我在" : "指令添加/设置成功");
    }
}

TEST(InputBoxComparisonTest, LeavesAsideWhatBoxesDropOrAddAndNothingElse) {
    struct Case {
        std::string box;
        std::string reply;
        bool shows;
    };
    const Case cases[] = {
        {"我在\r\n", "我在", true},                    // a paragraph mark
        {"ab", "a\nb", true},                           // a RichEdit box drops a typed U+000A
        {"[2J\xc2\x9b", "\x1b[2J\xc2\x9b", true},     // and other control characters
        {"pong  ", "pong", true},                       // white space at the end
        {"a\xc2\xa0 b", "a  b", true},                  // a run of spaces kept as no-break spaces
        {"指删除成功", "指令删除成功", false},           // a dropped key
        {"", "我在", false},                            // a swallowed paste
        {"rm -rf ~我在", "我在", false},                // another program's text pasted first
        {" 我在", "我在", false},
        {"我在我在", "我在", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxShows(c.box, c.reply), c.shows) << c.box << " / " << c.reply;
    }
}
