#include <gtest/gtest.h>

#include <cstdint>

#include "desktop/desktop.h"
#include "test_window.h"

static WindowIdentity IdentityOf(HWND window) {
    return static_cast<WindowIdentity>(reinterpret_cast<std::uintptr_t>(window));
}

// The window under a point is the top-level frame, whether the point lies on
// the frame's own area or on its edit control.
TEST(Window, UnderAPointIsTheTopLevelFrame) {
    const TestWindow& window = OpenTestWindow();
    FocusFrame();
    const POINT edit = EditCentre();
    EXPECT_EQ(GetTopLevelWindowAt({TestWindowLeft + 20, TestWindowTop + 20}), IdentityOf(window.frame));
    EXPECT_EQ(GetTopLevelWindowAt({edit.x, edit.y}), IdentityOf(window.frame));
    EXPECT_NE(GetTopLevelWindowAt({TestWindowLeft + TestWindowWidth + 50, TestWindowTop + 20}),
              IdentityOf(window.frame));
}

TEST(Window, FocusedIsTheForegroundFrame) {
    const TestWindow& window = OpenTestWindow();
    FocusFrame();
    EXPECT_EQ(GetFocusedTopLevelWindow(), IdentityOf(window.frame));
}

TEST(Window, ClipboardSequenceMovesWithAWrite) {
    const std::uint64_t before = GetClipboardSequence();
    ASSERT_NE(before, 0u);
    ASSERT_TRUE(CopyTextToClipboard(L"顶替"));
    EXPECT_NE(GetClipboardSequence(), before);
}

// The real token calls end in an answer: a window of this very process runs
// at this program's own level, never above it.
TEST(Window, OwnWindowDoesNotRunAboveThisProgramsIntegrityLevel) {
    OpenTestWindow();
    FocusFrame();
    EXPECT_FALSE(WindowRunsAtHigherIntegrity({TestWindowLeft + 20, TestWindowTop + 20}));
}
