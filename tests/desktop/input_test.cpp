/*
 * Checks simulated mouse and keyboard input, cursor positions and the offset calculation. The
 * usual path is to run an operation with the standard streams captured, then compare the batches
 * recorded for SendInput and the text reported. Failures are set in the simulator before the
 * operation: a call can be refused every time or once, or a batch inserted only in part.
 */
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "desktop_test_support.h"
#include "input_records.h"

TEST_F(DesktopTest, MouseButtonOperationsSendOneBatchEachAndReport) {
    struct Case {
        // A void function type drops the result that an operation such as SimulateMouseClick
        // returns; a later test checks those results.
        std::function<void()> operation;
        std::vector<DWORD> flags;
        const char* text;
    };
    const Case cases[] = {
        {SimulateMouseClick, {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}, "[INFO]模拟点击成功\n\n"},
        {MouseLeftDown, {MOUSEEVENTF_LEFTDOWN}, "[INFO]模拟鼠标按下成功\n\n"},
        {MouseLeftUp, {MOUSEEVENTF_LEFTUP}, "[INFO]模拟鼠标抬起成功\n\n"},
    };
    for (const Case& c : cases) {
        SimReset();
        const Streams streams = captureStreams(c.operation);
        EXPECT_EQ(streams.out, c.text);
        EXPECT_EQ(streams.err, "");
        ASSERT_EQ(Sim().batches.size(), 1u);
        std::vector<Expected> expected;
        for (DWORD flags : c.flags) expected.push_back({INPUT_MOUSE, 0, 0, flags});
        expectBatch(Sim().batches[0], expected);
        // The recorded arguments are the number of records and the size of one.
        EXPECT_EQ(Sim().calls[0].arguments, std::to_string(c.flags.size()) + "," + std::to_string(sizeof(INPUT)));
    }
}

TEST_F(DesktopTest, KeyPressIsOneBatchOfDownAndUp) {
    struct Case {
        WORD vk;
        bool extended;
        DWORD down;
        DWORD up;
    };
    // Flag 1 is KEYEVENTF_EXTENDEDKEY and 2 is KEYEVENTF_KEYUP, so the extended End key goes down
    // with 1 and up with 1 + 2 = 3.
    for (const Case& c : {Case{KeyReturn, false, 0, 2}, Case{VK_END, true, 1, 3}}) {
        SimReset();
        EXPECT_EQ(captureStdout([&] { SimulateKeyPress(c.vk, c.extended); }), "");
        ASSERT_EQ(Sim().batches.size(), 1u);
        expectBatch(Sim().batches[0], {{INPUT_KEYBOARD, c.vk, 0, c.down}, {INPUT_KEYBOARD, c.vk, 0, c.up}});
    }
}

TEST_F(DesktopTest, HotkeyIsOneBatchOfFourRecordsNoneExtended) {
    SimulateHotkey(KeyControl, KeyC);
    ASSERT_EQ(Sim().batches.size(), 1u);
    // The pairs are nested: Control goes down first and up last, so C is both pressed and released
    // while Control is held.
    expectBatch(Sim().batches[0], {{INPUT_KEYBOARD, KeyControl, 0, 0},
                                   {INPUT_KEYBOARD, KeyC, 0, 0},
                                   {INPUT_KEYBOARD, KeyC, 0, KEYEVENTF_KEYUP},
                                   {INPUT_KEYBOARD, KeyControl, 0, KEYEVENTF_KEYUP}});
}

// Reading scales up, moving scales down: 333 * 1.25 = 416.25 is read as 416, and 416 / 1.25 =
// 332.8 must be placed at 333, not truncated to 332.
TEST_F(DesktopTest, CursorRoundTripAtOneAndAQuarterLandsWhereItWasRead) {
    dpi = 1.25f;
    Sim().cursor = POINT{333, 200};
    EXPECT_EQ(GetCurrentMouseCoord(), (Coord{416, 250}));
    EXPECT_EQ(captureStdout([] { MoveMouseTo(416, 250); }), "[INFO]模拟鼠标移动成功\n\n");
    EXPECT_EQ(Sim().cursor.x, 333);
    EXPECT_EQ(Sim().cursor.y, 200);
    EXPECT_EQ(SimCallNames(), names({"GetCursorPos", "SetCursorPos"}));
    EXPECT_EQ(Sim().calls[1].arguments, "333,200");
}

// Input that the platform refused, or inserted only in part, is reported as a
// warning instead of the success line; typing and key presses warn once per
// operation, however many of their batches were refused.
TEST_F(DesktopTest, RefusedInputWarnsOnStandardErrorInsteadOfReportingSuccess) {
    struct Case {
        const char* name;
        std::function<void()> operation;
        const char* failing;       // fails every call, or nullptr
        unsigned failingOnceAt;    // SendInput fails on this call only (0: never)
        unsigned insertsAtMost;    // SendInput inserts at most this many records (0: all)
        std::size_t batches;       // sent all the same
        const char* warning;
    };
    const char* const mouseMove = "[WARNING]模拟鼠标移动失败\n\n";
    const char* const keyboard = "[WARNING]模拟键盘输入失败\n\n";
    // Typing sends three batches per code unit: key-down, key-up and End. Refusing call 4 of "abc"
    // therefore hits the key-down of b; the three batches of b still go and c is never begun, 6 in
    // all. With every batch refused, "ab" stops after a, at 3. A limit of one record leaves the
    // single key-down and key-up whole and cuts only End's pair.
    const Case cases[] = {
        {"move", [] { MoveMouseTo(10, 20); }, "SetCursorPos", 0, 0, 0, mouseMove},
        {"click refused", SimulateMouseClick, "SendInput", 0, 0, 1, "[WARNING]模拟点击失败\n\n"},
        {"click half inserted", SimulateMouseClick, nullptr, 0, 1, 1, "[WARNING]模拟点击失败\n\n"},
        {"left down", MouseLeftDown, "SendInput", 0, 0, 1, "[WARNING]模拟鼠标按下失败\n\n"},
        {"left up", MouseLeftUp, "SendInput", 0, 0, 1, "[WARNING]模拟鼠标抬起失败\n\n"},
        {"key press", [] { SimulateKeyPress(KeyReturn, false); }, "SendInput", 0, 0, 1, keyboard},
        {"hotkey three of four", [] { SimulateHotkey(KeyControl, KeyC); }, nullptr, 0, 3, 1, keyboard},
        // Typing stops after the code unit whose batch was refused: the rest
        // would make a garbled text. Its key-up and End still go.
        {"typing, every batch refused", [] { SendUnicodeText("ab"); }, "SendInput", 0, 0, 3, keyboard},
        {"typing, one key-down refused", [] { SendUnicodeText("abc"); }, nullptr, 4, 0, 6, keyboard},
        {"typing, End pressed half", [] { SendUnicodeText("a"); }, nullptr, 0, 1, 3, keyboard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the batches and failure settings of the previous case, which would spoil both the
        // counts and the warnings.
        SimReset();
        if (c.failing != nullptr) Sim().failing.insert(c.failing);
        if (c.failingOnceAt != 0) Sim().failingOnce["SendInput"] = c.failingOnceAt;
        if (c.insertsAtMost != 0) Sim().sendInputInsertsAtMost = c.insertsAtMost;

        const Streams streams = captureStreams(c.operation);

        EXPECT_EQ(streams.out, "");
        EXPECT_EQ(streams.err, c.warning);
        EXPECT_EQ(Sim().batches.size(), c.batches);
    }
}

TEST_F(DesktopTest, ClicksKeysAndTypingTellWhetherTheDesktopTookThem) {
    // The lambdas give operations with different parameters one shape. The guard passed for typing
    // returns true, so only SendInput decides the outcome.
    const std::pair<const char*, std::function<bool()>> operations[] = {
        {"click", [] { return SimulateMouseClick(); }},
        {"key press", [] { return SimulateKeyPress(KeyReturn, false); }},
        {"hotkey", [] { return SimulateHotkey(KeyControl, KeyC); }},
        {"typing", [] { return SendUnicodeTextGuarded("ab", [] { return true; }); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        for (const bool refused : {false, true}) {
            SimReset();
            if (refused) Sim().failing.insert("SendInput");
            bool took = false;
            // The result is carried out through took, because captureStreams returns the captured
            // text and not what the operation returned.
            captureStreams([&] { took = operation(); });
            EXPECT_EQ(took, !refused);
        }
    }
}

TEST_F(DesktopTest, FailedCursorReadGivesOrigin) {
    // A position away from the origin, so that (0, 0) can come only from the failed read and not
    // from the simulated cursor.
    Sim().cursor = POINT{500, 600};
    Sim().failing.insert("GetCursorPos");
    EXPECT_EQ(GetCurrentMouseCoord(), (Coord{0, 0}));
}

// Screen y grows downward, so angle 0 lowers y and 90 raises x. At 45 degrees a distance of 10
// moves about 7.07 each way: 107.07 rounds to 107 and 92.93 to 93. Halves round away from zero on
// both sides, 2.5 to 3 and -2.5 to -3. A NaN distance gives 0 for both coordinates, even from (5,
// 5).
TEST_F(DesktopTest, OffsetCoordTurnsClockwiseFromUpAndRoundsHalvesAway) {
    struct Case {
        int x, y, angle;
        double distance;
        Coord expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {100, 100, 0, 10, {100, 90}},
        {100, 100, 90, 10, {110, 100}},
        {100, 100, 180, 10, {100, 110}},
        {100, 100, 45, 10, {107, 93}},
        {0, 0, 90, 2.5, {3, 0}},
        {0, 0, 270, 2.5, {-3, 0}},
        {-50, -50, 360, 0, {-50, -50}},
        // Beyond int's range the result clamps; a NaN distance gives 0.
        {INT_MAX, INT_MIN, 90, 10, {INT_MAX, INT_MIN}},
        {INT_MIN, INT_MAX, 270, 10, {INT_MIN, INT_MAX}},
        {0, 0, 0, 1e300, {0, INT_MIN}},
        {5, 5, 30, nan, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.angle));
        EXPECT_EQ(calculateOffsetCoord(c.x, c.y, c.angle, c.distance), c.expected);
    }
    EXPECT_TRUE(Sim().calls.empty());
}
