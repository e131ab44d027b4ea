// Pointer, clicks and keys, as a plain Xlib window of the test's own receives
// them, with the log lines of each operation.
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include <chrono>

#include "desktop/display_scale.h"
#include "desktop/input.h"
#include "test_window.h"
#include "x11_test_support.h"

using namespace std::chrono_literals;

// Each point gets a capture of its own, finished before the position is read back, so the expected
// log is that of one move. X keeps the pointer on the screen, so (1279, 1023) reads back unchanged
// only on a screen of at least 1280 by 1024.
TEST(PointerTest, MovesWhereItIsReadBack) {
    dpi = GetDPIScale();
    EXPECT_EQ(dpi, 1.0f);
    const Coord points[] = {{0, 0}, {1, 1}, {640, 512}, {1279, 1023}, {17, 1000}};
    for (const Coord& point : points) {
        CapturedOutput output;
        MoveMouseTo(point.x, point.y);
        output.finish();
        EXPECT_EQ(output.out, "[INFO]模拟鼠标移动成功\n\n");
        Coord read = GetCurrentMouseCoord();
        EXPECT_EQ(read.x, point.x);
        EXPECT_EQ(read.y, point.y);
    }
}

TEST(ClickTest, ButtonEventsReachTheWindowUnderThePointer) {
    TestWindow window;
    ASSERT_TRUE(window.ready());
    MoveMouseTo(250, 200);
    CapturedOutput output;
    SimulateMouseClick();
    // The window's counts add up over the whole test. Waiting for the click's release first means
    // that the second press can only come from MouseLeftDown, and a release count still at 1 then
    // shows the button held.
    ASSERT_TRUE(window.waitFor([&] { return window.releases() == 1; }, 2s));
    MouseLeftDown();
    ASSERT_TRUE(window.waitFor([&] { return window.presses() == 2; }, 2s));
    EXPECT_EQ(window.releases(), 1);
    MouseLeftUp();
    ASSERT_TRUE(window.waitFor([&] { return window.releases() == 2; }, 2s));
    output.finish();
    EXPECT_EQ(output.out, "[INFO]模拟点击成功\n\n[INFO]模拟鼠标按下成功\n\n[INFO]模拟鼠标抬起成功\n\n");
    EXPECT_EQ(output.err, "");
}

TEST(KeyTest, EnterCtrlCAndEndReachTheFocusedWindow) {
    TestWindow window;
    ASSERT_TRUE(window.ready());
    CapturedOutput output;
    SimulateKeyPress(KeyReturn, false);
    SimulateHotkey(KeyControl, KeyC);
    SimulateKeyPress(KeyEnd, true);
    // End is sent last and X delivers events in order, so once it is counted the earlier keys have
    // arrived too.
    ASSERT_TRUE(window.waitFor([&] { return window.endKeys() == 1; }, 2s));
    output.finish();
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err, "");
    std::vector<ReceivedKey> keys = window.keys();
    // Control itself arrives as a key press too.
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].keysym, static_cast<KeySym>(XK_Return));
    EXPECT_EQ(keys[1].keysym, static_cast<KeySym>(XK_Control_L));
    EXPECT_EQ(keys[2].keysym, static_cast<KeySym>(XK_c));
    // An X key event carries the modifiers held just before it: C must show Control down, and End
    // must show it released again.
    EXPECT_NE(keys[2].state & ControlMask, 0u);
    EXPECT_EQ(keys[3].keysym, static_cast<KeySym>(XK_End));
    EXPECT_EQ(keys[3].state & ControlMask, 0u);
}
