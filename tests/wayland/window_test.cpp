// The window guard's lookups against sway's tree with two real windows (a
// GTK3 text window and foot side by side), the same without sway's IPC (the
// toplevel list, as on other wlroots compositors), and a reply to a client
// that does not take Ctrl+V (foot pastes with Ctrl+Shift+V): it gets the
// reply typed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "desktop/console.h"
#include "desktop/input.h"
#include "desktop/window.h"
#include "gtk_window.h"
#include "wayland_test_support.h"

namespace {
class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gtk_ = new GtkTextWindow;
        // In the session user's home: foot runs as that user.
        footOut_ = std::string(std::getenv("TESSUVO_TEST_HOME")) + "/foot-typed.txt";
        std::remove(footOut_.c_str());
        foot_ = new ClientProcess(StartAsSessionUser(
            {"foot", "--app-id=dev.tessuvo.foot", "sh", "-c", "cat > '" + footOut_ + "'"}, TestOut() + "/foot.log"));
        const bool gtkShown = OpenGtkTextWindow(*gtk_);
        shown_ = gtkShown && WaitForWindow("dev.tessuvo.foot", 15000, footX_, footY_) &&
                 WaitForWindow("dev.tessuvo.gtktext", 1000, gtkX_, gtkY_);
    }
    static void TearDownTestSuite() {
        delete gtk_;
        delete foot_;
    }
    void SetUp() override { ASSERT_TRUE(shown_) << "the windows did not show; see their logs"; }
    static void clickAt(int x, int y) {
        ASSERT_TRUE(PlaceCursor(x, y));
        WaitMilliseconds(200);
        ASSERT_TRUE(SimulateMouseClick());
        WaitMilliseconds(200);
    }
    static GtkTextWindow* gtk_;
    static ClientProcess* foot_;
    static std::string footOut_;
    static bool shown_;
    static int footX_, footY_, gtkX_, gtkY_;
};
GtkTextWindow* WindowTest::gtk_ = nullptr;
ClientProcess* WindowTest::foot_ = nullptr;
std::string WindowTest::footOut_;
bool WindowTest::shown_ = false;
int WindowTest::footX_ = 0, WindowTest::footY_ = 0, WindowTest::gtkX_ = 0, WindowTest::gtkY_ = 0;
}  // namespace

TEST_F(WindowTest, EachPointAndTheFocusNameTheirWindow) {
    const WindowIdentity gtk = GetTopLevelWindowAt(Coord{gtkX_, gtkY_});
    const WindowIdentity foot = GetTopLevelWindowAt(Coord{footX_, footY_});
    EXPECT_NE(gtk, unknownWindow);
    EXPECT_NE(foot, unknownWindow);
    EXPECT_NE(gtk, foot);
    EXPECT_EQ(GetTopLevelWindowAt(Coord{gtkX_ + 5, gtkY_ + 5}), gtk);
    clickAt(footX_, footY_);
    EXPECT_EQ(GetFocusedTopLevelWindow(), foot);
    clickAt(gtkX_, gtkY_);
    EXPECT_EQ(GetFocusedTopLevelWindow(), gtk);
    EXPECT_FALSE(WindowRunsAtHigherIntegrity(Coord{gtkX_, gtkY_}));
}

namespace {
// SWAYSOCK unset for a test, set again on every path; the harness's own sway
// commands keep going over the connection opened before.
struct WithoutSwaysIpc {
    std::string socket = std::getenv("SWAYSOCK");
    WithoutSwaysIpc() { unsetenv("SWAYSOCK"); }
    ~WithoutSwaysIpc() { setenv("SWAYSOCK", socket.c_str(), 1); }
};
}  // namespace

TEST_F(WindowTest, WithoutSwaysIpcTheFocusIsTheActivatedToplevel) {
    const WithoutSwaysIpc unset;
    EXPECT_EQ(WhatTheDesktopTellsOfWindows(), WindowKnowledge::focusOnly);
    EXPECT_EQ(GetTopLevelWindowAt(Coord{gtkX_, gtkY_}), unknownWindow);
    clickAt(footX_, footY_);
    const WindowIdentity foot = GetFocusedTopLevelWindow();
    clickAt(gtkX_, gtkY_);
    const WindowIdentity gtk = GetFocusedTopLevelWindow();
    EXPECT_NE(foot, unknownWindow);
    EXPECT_NE(gtk, unknownWindow);
    EXPECT_NE(foot, gtk);
    // Read at once after each change: the change's end comes after sway's answer.
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(SwayCommand("[app_id=dev.tessuvo.foot] focus"));
        EXPECT_EQ(GetFocusedTopLevelWindow(), foot) << round;
        ASSERT_TRUE(SwayCommand("[app_id=dev.tessuvo.gtktext] focus"));
        EXPECT_EQ(GetFocusedTopLevelWindow(), gtk) << round;
    }
    // Nothing in front: no window is the chat's.
    ASSERT_TRUE(SwayCommand("workspace tessuvo-empty"));
    EXPECT_EQ(GetFocusedTopLevelWindow(), unknownWindow);
    ASSERT_TRUE(SwayCommand("[app_id=dev.tessuvo.gtktext] focus"));
    EXPECT_EQ(GetFocusedTopLevelWindow(), gtk);
}

TEST_F(WindowTest, AClientThatDoesNotPasteGetsTheReplyTyped) {
    clickAt(footX_, footY_);
    SendUnicodeText("reply 你好 é/~");
    ASSERT_TRUE(SimulateKeyPress(KeyReturn, false));
    std::string typed;
    for (int waited = 0; waited < 3000 && typed.empty(); waited += 50) {
        WaitMilliseconds(50);
        std::ifstream file(footOut_);
        std::getline(file, typed);
    }
    // The End after each batch reaches a terminal as its escape sequence.
    for (std::size_t end; (end = typed.find("\x1B[F")) != std::string::npos;) typed.erase(end, 3);
    // The box is emptied first (Ctrl+A, Delete), which a terminal also gets as bytes.
    EXPECT_EQ(typed, "\x01\x1B[3~reply 你好 é/~");
}
