#include "driver/startup_dialogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "console_transcript.h"
#include "probe_step_repeat.h"
#include "desktop/display_scale.h"
#include "sim/sim_control.h"
#include "tests/support/desktop_turn_calls.h"
#include "tests/support/simulated_desktop_test.h"

// The chat window covers the whole simulated screen unless a test says otherwise.
constexpr std::uintptr_t chatWindow = 0x5000;

class StartupDialogueTest : public SimulatedDesktopTest {
protected:
    // gtest constructs the fixture before it calls SetUp, so this value is in place when the base
    // SetUp starts.
    StartupDialogueTest() { initialDpi = -1.0f; }
    void SetUp() override {
        SimulatedDesktopTest::SetUp();
        // Set after the base SetUp, so this list is the one a test starts from. Tests that need a
        // point outside the chat window replace it after SetUp has returned.
        Sim().windows = {{chatWindow, 0, 0, 4000, 4000}};
    }
};

// The colour is read with the pointer on the top edge above the probe (at
// least 100 pixels from the left), then the pointer goes back.
static const std::string colourReadAtTheDefaultCursor = "<SetCursorPos 100,0><Sleep 150><SetCursorPos 0,0>";

// Expected transcript from the first console command to the interval prompt. Only the DPI line and
// the pointer moves around the colour read vary between callers; the colour read sits between the
// 3 s countdown and its confirmation. Text printed after the prompt is left for the caller to
// append.
static std::string DialogueUpToIntervalPrompt(const std::string& dpiLine,
                                              const std::string& colourRead = colourReadAtTheDefaultCursor) {
    return "<system chcp 65001>"
           "\nTessuvoV1.0\n"
           "由Quorvane开发 保留所有权利\n"
           "Copyright (C) 2026 Quorvane. All rights reserved.\n"
           "------------------\n\n"
           "[INFO]正在识别DPI缩放比例...\n\n" +
           dpiLine +
           "请使用其他设备向此设备发送一条纯文本消息并按任意键继续\n"
           "<system pause>"
           "\n请将鼠标放在这条消息的左下角空白部分\n"
           "    ┏-------------------┓\n"
           "    |     a message     |\n"
           "    ┗-↑-----------------┛\n"
           "    这个位置\n\n"
           "[INFO]10s后将记录鼠标位置\n" +
           CountDownLines(10) +
           "[INFO]鼠标位置已记录\n\n"
           "[INFO]请不要移动页面 3s后将记录位置颜色\n" +
           CountDownLines(3) + colourRead +
           "[INFO]位置颜色已记录\n\n"
           "请将鼠标放在输入框的任意位置\n\n"
           "[INFO]5s后将记录鼠标位置\n" +
           CountDownLines(5) +
           "[INFO]鼠标位置已记录\n\n"
           "[INFO]信息采集成功\n"
           "请务必不要更改QQ应用的位置与布局 否则请重新运行本程序\n\n"
           "请输入循环间隔时间（单位：ms 建议1000）：";
}

// The operator at a 125 % display: wanders during each countdown and rests on
// the bubble corner (333, 200) and on the input box (640, 480) just before the
// last second of the countdown ends; the bubble's corner changes colour while
// the colour countdown runs, and the cursor has left it by then.
static void ScriptOperatorAt125Percent() {
    // 120 / 96 = 1.25. Cursor positions below are unscaled while pixels are keyed by scaled
    // points: (333, 200) becomes (416.25, 250) and is kept as (416, 250).
    Sim().logPixelsX = 120;
    Sim().cursor = {5, 5};
    // A decoy: the first countdown runs from 0 to 10000 ms, so a position read before its end
    // would be (10, 10).
    SimAt(2500, [] { Sim().cursor = {10, 10}; });
    SimAt(9500, [] { Sim().cursor = {333, 200}; });
    // Also a decoy, replaced at 12500 ms. Seeing this colour in the result would mean it was read
    // when the point was recorded.
    Sim().pixels[{416, 250}] = 0x00112233;
    // Inside the colour countdown, 10000 to 13000 ms. This is also the place the pointer must be
    // put back to after the colour read.
    SimAt(11000, [] { Sim().cursor = {900, 900}; });
    // The scaled point under the cursor at (900, 900), since 900 * 1.25 = 1125. Reading there
    // would report red.
    Sim().pixels[{1125, 1125}] = 0x000000FF;
    // The colour read comes at 13150 ms, after the countdown and the 150 ms sleep, so it finds
    // this value. COLORREF keeps blue in the high byte and red in the low one: 0x00F5EEE6 reads as
    // "#E6EEF5".
    SimAt(12500, [] { Sim().pixels[{416, 250}] = 0x00F5EEE6; });
    SimAt(14000, [] { Sim().cursor = {700, 800}; });
    // The input countdown runs from 13150 to 18150 ms, so this position holds when it ends and
    // (700, 800) does not.
    SimAt(17500, [] { Sim().cursor = {640, 480}; });
}

TEST_F(StartupDialogueTest, NormalRunPrintsTheWholeDialogueAndHandsOverItsReadings) {
    ScriptOperatorAt125Percent();
    auto console = CaptureConsole("1000\n");

    const std::optional<CalibrationSettings> settings = RunStartupDialogue();

    // Compared as a whole, so an extra, missing or reordered line or call fails the test. The
    // colour read moves to x = 333 because that is already past the 100 pixel minimum.
    EXPECT_EQ(Transcript(*console),
              DialogueUpToIntervalPrompt("您的DPI：1.25(125%)\n\n",
                                         "<SetCursorPos 333,0><Sleep 150><SetCursorPos 900,900>") +
                  "\n\n"
                  "请务必保持QQ应用处于最顶层 可将此窗口移至角落 准备好后按任意键正式运行机器人\n"
                  "<system pause>"
                  "\n"
                  "[INFO]进入主函数\n\n");
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(dpi, 1.25f);
    // Only where the cursor rests when a countdown ends counts.
    EXPECT_EQ(settings->messageCoord, (Coord{416, 250}));
    // Read at the recorded point when the colour countdown ends, not under the cursor.
    EXPECT_EQ(settings->messageCoordColor, "#E6EEF5");
    // (640, 480) * 1.25.
    EXPECT_EQ(settings->inputCoord, (Coord{800, 600}));
    EXPECT_EQ(settings->intervalTime, 1000);
    EXPECT_EQ(settings->messageWindow, chatWindow);
    EXPECT_EQ(settings->inputWindow, chatWindow);
    // 10000 + 3000 + 150 + 5000. Key waits and typing the interval add no simulated time.
    EXPECT_EQ(Sim().nowMs, 18150u);
}

TEST_F(StartupDialogueTest, AnotherInstanceOnTheDesktopIsAnnouncedRightAfterTheBanner) {
    ScriptOperatorAt125Percent();
    auto console = CaptureConsole("1000\n");

    // The argument alone brings up the notice; no mutex is marked as held in this test.
    ASSERT_TRUE(RunStartupDialogue(true).has_value());

    const std::string transcript = Transcript(*console);
    // Includes the end of the banner and the start of the DPI step, so the search also proves that
    // nothing is printed between them and the notice.
    const std::string announced = "------------------\n\n[INFO]本机上的其他Tessuvo实例将与本实例轮流操作桌面\n\n"
                                  "[INFO]正在识别DPI缩放比例...";
    EXPECT_NE(transcript.find(announced), std::string::npos) << transcript;
}

TEST_F(StartupDialogueTest, PointerIsReadWhileRunningInstancesKeepOffItAndAStuckOneIsNotWaitedForLong) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> otherLetsGoAtMs;
        std::uint64_t extraMs;
    };
    // In the first case the whole 2000 ms is added although the first countdown would end long
    // after the release, so the wait comes before that countdown and not at its end. In the
    // second, 3 * 10000 ms is added and the dialogue still completes.
    const Case cases[] = {
        {"another instance ends its pass 2 s into the dialogue", 2000, 2000},
        {"another instance is stuck: each of the three readings waits 10 s", std::nullopt, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock has to start from 0 again here, otherwise the second case could not end at
        // 18150 + 30000 = 48150 ms.
        SetUp();
        ScriptOperatorAt125Percent();
        Sim().mutexOwnedElsewhere = true;
        // Without a release time the mutex stays with the other instance for the whole run.
        if (c.otherLetsGoAtMs) SimAt(*c.otherLetsGoAtMs, [] { Sim().mutexOwnedElsewhere = false; });
        auto console = CaptureConsole("1000\n");

        ASSERT_TRUE(RunStartupDialogue().has_value());

        EXPECT_EQ(Sim().nowMs, 18150u + c.extraMs);
        // Giving up on a stuck instance is silent: no warning reaches the error stream.
        EXPECT_EQ(Transcript(*console).find("<err>"), std::string::npos);
        // Checked only where the mutex becomes free. With a stuck owner the dialogue reads the
        // pointer without ever getting the turn, so such calls are expected there.
        if (c.otherLetsGoAtMs) {
            EXPECT_EQ(CallsOutsideTheTurn({"GetCursorPos", "SetCursorPos"}), std::vector<std::string>{});
        }
        // Nothing may stay held after the dialogue returns, or other instances would be kept off
        // the desktop.
        EXPECT_EQ(Sim().mutexOwnership, 0);
        TearDown();
    }
}

TEST_F(StartupDialogueTest, PointWithoutAnIdentifiableWindowIsWarnedOnceAtCalibration) {
    const std::string inputRecorded = "[INFO]5s后将记录鼠标位置\n" + CountDownLines(5) + "[INFO]鼠标位置已记录\n\n";
    const std::string warning = "<err>[WARNING]无法识别聊天窗口 回复前不做窗口检查\n\n</err>";
    struct Case {
        const char* name;
        std::vector<SimTopLevelWindow> windows;  // the operator rests on (333, 200), then on (640, 480)
        WindowIdentity messageWindow;
        WindowIdentity inputWindow;
    };
    // The first rectangle covers the input point but not the probe, the second the probe but not
    // the input point. The point left uncovered yields unknownWindow while the other still gets
    // its handle.
    const Case cases[] = {
        {"none at the probe", {{chatWindow, 500, 400, 800, 600}}, unknownWindow, chatWindow},
        {"none at the input box", {{chatWindow, 300, 100, 400, 300}}, chatWindow, unknownWindow},
        {"none anywhere", {}, unknownWindow, unknownWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ScriptOperatorAt125Percent();
        Sim().windows = c.windows;
        auto console = CaptureConsole("1000\n");

        const std::optional<CalibrationSettings> settings = RunStartupDialogue();

        ASSERT_TRUE(settings.has_value());
        EXPECT_EQ(settings->messageWindow, c.messageWindow);
        EXPECT_EQ(settings->inputWindow, c.inputWindow);
        const std::string transcript = Transcript(*console);
        // The warning stands after the input point is recorded, even when the probe was the point
        // without a window.
        const std::size_t at = transcript.find(inputRecorded + warning + "[INFO]信息采集成功\n");
        EXPECT_NE(at, std::string::npos) << transcript;
        // First and last error mark are both at the warning, so it is printed once even when
        // neither point has a window.
        EXPECT_EQ(transcript.find("<err>"), transcript.find(warning));
        EXPECT_EQ(transcript.rfind("<err>"), transcript.find(warning));
    }
}

// No operator is scripted, so the DPI line shows 1.00 and the default pointer moves apply. The
// failure path prints its closing text, waits for a key and returns an empty optional.
TEST_F(StartupDialogueTest, AnEntryThatIsNoIntegerEndsWithTheFailurePath) {
    auto console = CaptureConsole("abc\n");

    EXPECT_FALSE(RunStartupDialogue().has_value());

    EXPECT_EQ(Transcript(*console),
              DialogueUpToIntervalPrompt("您的DPI：1.00(100%)\n\n") +
                  "\n\n"
                  "<err>[ERROR]输入的不是有效整数\n\n"
                  "[ERROR]程序错误结束 退出码：3 请参阅官方文档</err>"
                  "\n\n------------------\n"
                  "防止窗口直接退出 请按任意键继续\n"
                  "<system pause>");
    // The transcript spells the status out as a literal 3; this ties the constant to the printed
    // text.
    EXPECT_EQ(startupFailureExitStatus, 3);
}

TEST_F(StartupDialogueTest, IntervalEntryIsReadAsOneFormattedInteger) {
    const std::string notAnInteger = "[ERROR]输入的不是有效整数\n\n";
    const std::string negative = "[ERROR]循环间隔时间不能为负数\n\n";
    struct Case {
        std::string input;
        std::optional<std::int32_t> interval;  // empty: the failure path
        std::string firstErrorLine;
        std::string unread;  // after a successful read: the rest stays for later
    };
    // Leading blanks and line breaks are skipped, a sign is accepted, and reading stops at the
    // first character that does not fit: "1000abc" gives 1000 and leaves "abc". 2147483647 is the
    // largest value taken; one more counts as no integer. -2147483648 still fits 32 bits, so it is
    // refused for being negative instead.
    const Case cases[] = {
        {"abc\n", std::nullopt, notAnInteger, ""},
        {"1000abc\n", 1000, "", "abc\n"},
        {" \t +250\n", 250, "", "\n"},
        {"\n\n  \n42\n", 42, "", "\n"},
        {"0\n", 0, "", "\n"},
        {"2147483647\n", 2147483647, "", "\n"},
        {"12345678901\n", std::nullopt, notAnInteger, ""},
        {"2147483648\n", std::nullopt, notAnInteger, ""},
        {"", std::nullopt, notAnInteger, ""},
        {"\n  \n", std::nullopt, notAnInteger, ""},
        {"+\n", std::nullopt, notAnInteger, ""},
        {"-5\n", std::nullopt, negative, ""},
        {"-2147483648\n", std::nullopt, negative, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry \"" + c.input + "\"");
        SetUp();
        auto console = CaptureConsole(c.input);

        const std::optional<CalibrationSettings> settings = RunStartupDialogue();

        const std::string transcript = Transcript(*console);
        // Cut at the prompt so that failures are compared from there to the end of the output.
        const std::string afterPrompt =
            transcript.substr(transcript.find("请输入循环间隔时间（单位：ms 建议1000）："));
        if (c.interval) {
            ASSERT_TRUE(settings.has_value());
            EXPECT_EQ(settings->intervalTime, *c.interval);
            EXPECT_EQ(transcript.find("<err>"), std::string::npos);
            // The line break after the number is not consumed by the read and stays in the input.
            EXPECT_EQ(UnreadInput(*console), c.unread);
        } else {
            EXPECT_FALSE(settings.has_value());
            EXPECT_EQ(afterPrompt,
                      "请输入循环间隔时间（单位：ms 建议1000）：\n\n<err>" + c.firstErrorLine +
                          "[ERROR]程序错误结束 退出码：3 请参阅官方文档</err>"
                          "\n\n------------------\n"
                          "防止窗口直接退出 请按任意键继续\n"
                          "<system pause>");
        }
        // Checked after both outcomes, since the failure path must release what it acquired as
        // well.
        EXPECT_EQ(SimLeakReport(), "");
    }
}

TEST_F(StartupDialogueTest, DpiLineShowsTheFactorAndItsPercentage) {
    const std::pair<int, std::string> cases[] = {
        {96, "您的DPI：1.00(100%)\n\n"},
        {120, "您的DPI：1.25(125%)\n\n"},
        {144, "您的DPI：1.50(150%)\n\n"},
    };
    for (const auto& [logPixels, line] : cases) {
        SCOPED_TRACE(logPixels);
        SetUp();
        Sim().logPixelsX = logPixels;
        // With no input the dialogue ends in the failure path. That does not matter here, because
        // the DPI line is printed long before the interval is read.
        auto console = CaptureConsole("");

        RunStartupDialogue();

        EXPECT_NE(Transcript(*console).find("[INFO]正在识别DPI缩放比例...\n\n" + line +
                                            "请使用其他设备"),
                  std::string::npos);
    }
}

TEST_F(StartupDialogueTest, RowHighlightUnderTheOperatorsPointerIsNotRecorded) {
    // The operator rests on the probe all along; the client highlights the
    // message row under the pointer.
    Sim().cursor = {100, 300};
    Sim().pixels[{100, 300}] = 0x00F0F0F0;
    // Returns the highlight while the cursor is less than 20 pixels above or below the read point;
    // nullopt falls back to the stored pixel. With the cursor at y = 300 a read at y = 300 gives
    // D0D0D0, with it at y = 0 it gives F0F0F0.
    Sim().onGetPixel = [](int, int y) -> std::optional<COLORREF> {
        if (Sim().cursor.y > y - 20 && Sim().cursor.y < y + 20) return 0x00D0D0D0;
        return std::nullopt;
    };
    auto console = CaptureConsole("1000\n");

    const std::optional<CalibrationSettings> settings = RunStartupDialogue();

    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->messageCoordColor, "#F0F0F0");
    // The pointer must be back on the operator's spot after the colour read.
    EXPECT_EQ(Sim().cursor.x, 100);
    EXPECT_EQ(Sim().cursor.y, 300);
}

TEST_F(StartupDialogueTest, ErrorColourAtTheProbeIsNotRecordedAndTheProbeStepRepeats) {
    CheckTheProbeStepRepeatsAfter("<err>[ERROR]无法读取该位置的颜色 请重新放置鼠标\n\n</err>", [this] { SetUp(); });
}

TEST_F(StartupDialogueTest, ChatAboveThisProgramsIntegrityLevelIsWarnedAfterTheInputPoint) {
    const std::string inputRecorded = "[INFO]5s后将记录鼠标位置\n" + CountDownLines(5) + "[INFO]鼠标位置已记录\n\n";
    const std::string warning =
        "<err>[WARNING]聊天窗口以更高权限运行 本程序的点击和按键会被系统拦截 "
        "请以相同权限（如管理员身份）运行本程序\n\n</err>";
    constexpr DWORD chatProcess = 77;
    struct Case {
        const char* name;
        DWORD chatLevel;
        bool denied;
        bool warned;
    };
    // In the last case the level itself is the same; being refused access to the process is enough
    // for the warning.
    const Case cases[] = {
        {"same level", SECURITY_MANDATORY_MEDIUM_RID, false, false},
        {"run as administrator", SECURITY_MANDATORY_HIGH_RID, false, true},
        {"access denied", SECURITY_MANDATORY_MEDIUM_RID, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ScriptOperatorAt125Percent();
        // The level is found in two steps, from window to process and from process to integrity
        // level, so both maps need an entry.
        Sim().windowProcesses = {{chatWindow, chatProcess}};
        Sim().processIntegrity = {{chatProcess, c.chatLevel}};
        if (c.denied) Sim().processesDenied.insert(chatProcess);
        auto console = CaptureConsole("1000\n");

        const std::optional<CalibrationSettings> settings = RunStartupDialogue();

        ASSERT_TRUE(settings.has_value()) << "the dialogue goes on";
        const std::string transcript = Transcript(*console);
        const std::string expected = inputRecorded + (c.warned ? warning : "") + "[INFO]信息采集成功\n";
        EXPECT_NE(transcript.find(expected), std::string::npos) << transcript;
        // For an unwarned case there must be no error output at all; for a warned one the first
        // error must be this warning.
        EXPECT_EQ(transcript.find("<err>"), c.warned ? transcript.find(warning) : std::string::npos);
        EXPECT_EQ(SimLeakReport(), "");
    }
}

TEST_F(StartupDialogueTest, QuickEditIsOffBeforeTheFirstKeyWait) {
    Sim().consoleInputMode = ENABLE_QUICK_EDIT_MODE | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    std::optional<DWORD> modeAtTheBanner;
    auto console = CaptureConsole("1000\n");
    // Called at each key wait, but the guard keeps the mode seen at the first one, so switching it
    // later would not pass.
    Sim().onKeyWait = [&] {
        if (!modeAtTheBanner) modeAtTheBanner = Sim().consoleInputMode;
    };

    RunStartupDialogue();

    // Only the quick edit bit may go; line input and echo stay as they were. If no key wait
    // happened the optional is empty and the comparison fails.
    EXPECT_EQ(modeAtTheBanner, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
}
