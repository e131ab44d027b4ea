#include <gtest/gtest.h>

#include "captured_output.h"
#include "desktop/desktop.h"
#include "test_window.h"

TEST(Cursor, ComesBackWhereItWasPlaced) {
    OpenTestWindow();
    const Coord positions[] = {{300, 400}, {0, 0}, {1279, 1023}, {TestWindowLeft + 7, TestWindowTop + 9}};
    for (const Coord& p : positions) {
        const std::string log = CaptureStandardOutput([&] { MoveMouseTo(p.x, p.y); });
        EXPECT_EQ(log, "[INFO]模拟鼠标移动成功\n\n");
        const Coord read = GetCurrentMouseCoord();
        EXPECT_EQ(read.x, p.x);
        EXPECT_EQ(read.y, p.y);
    }
}

// True when the thread's key state, as of the messages dispatched so far,
// shows the key up: a key left down would turn the next typing into chords.
static bool KeyIsUp(int vkCode) {
    return (GetKeyState(vkCode) & 0x8000) == 0;
}

// The chat line as the responder sends it: click into the input box, type the
// text, press Enter.
TEST(Typing, ClickTypeAndEnterReachTheEditControlIntact) {
    const TestWindow& window = OpenTestWindow();
    SetWindowTextW(window.edit, L"");
    // A click soon after the previous one at the same spot is a double click,
    // which selects a word instead of focusing the edit control.
    static ULONGLONG lastClick = 0;
    const ULONGLONG sinceLastClick = GetTickCount64() - lastClick;
    if (lastClick != 0 && sinceLastClick <= GetDoubleClickTime()) {
        PumpMessagesFor(static_cast<DWORD>(GetDoubleClickTime() - sinceLastClick) + 50);
    }
    FocusFrame();
    const POINT centre = EditCentre();
    const std::string log = CaptureStandardOutput([&] {
        MoveMouseTo(centre.x, centre.y);
        SimulateMouseClick();
    });
    lastClick = GetTickCount64();
    EXPECT_EQ(log, "[INFO]模拟鼠标移动成功\n\n[INFO]模拟点击成功\n\n");
    ASSERT_TRUE(PumpMessagesUntil([&] { return GetFocus() == window.edit; }, 3000))
        << "the click did not focus the edit control";

    // Chinese text, an ASCII letter, and U+1F600 as two surrogate code units.
    SendUnicodeText("你好，世界 a😀");
    SimulateKeyPress(KeyReturn, false);
    const std::wstring expected = L"你好，世界 a\xD83D\xDE00\r\n";
    PumpMessagesUntil([&] { return EditText() == expected; }, 5000);
    EXPECT_EQ(EditText(), expected);
    EXPECT_TRUE(KeyIsUp(KeyEnd));
    EXPECT_TRUE(KeyIsUp(KeyReturn));
}

// The copy gesture's chord: Ctrl+C copies the edit control's selection.
TEST(Typing, ControlCCopiesTheSelectionToTheClipboard) {
    const TestWindow& window = OpenTestWindow();
    ASSERT_TRUE(CopyTextToClipboard(L"顶替"));
    SetWindowTextW(window.edit, L"/help 复制");
    SetForegroundWindow(window.frame);
    SetFocus(window.edit);
    SendMessageW(window.edit, EM_SETSEL, 0, -1);
    SimulateHotkey(KeyControl, KeyC);
    Data read;
    PumpMessagesUntil(
        [&] {
            read = GetClipboardText();
            return read.success && read.message != "顶替";
        },
        3000);
    EXPECT_TRUE(read.success);
    EXPECT_EQ(read.message, "/help 复制");
    EXPECT_TRUE(KeyIsUp(KeyControl));
    EXPECT_TRUE(KeyIsUp(KeyC));
}
