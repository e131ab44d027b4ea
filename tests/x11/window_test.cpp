// The top-level window under a point and the one with the focus, against
// plain Xlib windows of the test's own: stacked, raised, framed the way a
// reparenting window manager frames them, and the focus moved among them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "desktop/display_scale.h"
#include "desktop/window.h"
#include "desktop/x11/top_level.h"
#include "desktop/x11/x_connection.h"
#include "test_window.h"
#include "x11_test_support.h"

// A connection of the test's own for what a window manager or another
// program would do; every request is done when a call returns.
struct Desktop {
    Display* display = XOpenDisplay(nullptr);
    ~Desktop() {
        if (display != nullptr) XCloseDisplay(display);
    }
    Window root() const { return DefaultRootWindow(display); }
    void focus(Window window) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
    }
    void raise(Window window) {
        XRaiseWindow(display, window);
        XSync(display, False);
    }
    // A frame at (x, y) with window inside it, as a reparenting window manager makes it.
    Window frame(Window window, int x, int y, int width, int height) {
        Window frame = XCreateSimpleWindow(display, root(), x, y, static_cast<unsigned>(width),
                                           static_cast<unsigned>(height), 0, 0, 0x303030);
        XReparentWindow(display, window, frame, 4, 20);
        XMapRaised(display, frame);
        XMapWindow(display, window);
        XSync(display, False);
        return frame;
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dpi = GetDPIScale();
        ASSERT_NE(desktop.display, nullptr);
    }
    Desktop desktop;
};

TEST_F(WindowTest, TheTopmostWindowUnderAPoint) {
    TestWindow lower(TestWindowOptions{.x = 600, .y = 500, .width = 300, .height = 200});
    TestWindow upper(TestWindowOptions{.x = 800, .y = 600, .width = 300, .height = 200});
    ASSERT_TRUE(lower.ready() && upper.ready());
    const WindowIdentity lowerId = lower.window();
    const WindowIdentity upperId = upper.window();

    struct Case {
        Coord point;
        WindowIdentity expected;
    };
    const Case stacked[] = {
        {{650, 550}, lowerId},           // the lower window only
        {{850, 650}, upperId},           // where both are: the one mapped last
        {{1050, 750}, upperId},          // the upper window only
        {{600, 500}, lowerId},           // the lower window's first pixel
        {{599, 500}, unknownWindow},     // just left of it: the bare root
        {{1250, 1000}, unknownWindow},   // nothing there
        {{-5, -5}, unknownWindow},       // off the screen
        {{5000, 5000}, unknownWindow},
    };
    for (const Case& entry : stacked) {
        EXPECT_EQ(GetTopLevelWindowAt(entry.point), entry.expected) << entry.point.x << "," << entry.point.y;
    }

    desktop.raise(lower.window());
    EXPECT_EQ(GetTopLevelWindowAt({850, 650}), lowerId);
    EXPECT_EQ(GetTopLevelWindowAt({1050, 750}), upperId);
}

// Under a reparenting window manager the child of the root is the frame: a
// point on the application's window and its focus both name the frame.
TEST_F(WindowTest, AFramedWindowIsKnownByItsFrame) {
    TestWindow client(TestWindowOptions{.x = 0, .y = 0, .width = 300, .height = 200});
    ASSERT_TRUE(client.ready());
    Window frame = desktop.frame(client.window(), 600, 500, 308, 224);
    Window inner = XCreateSimpleWindow(desktop.display, client.window(), 10, 10, 50, 50, 0, 0, 0xFFFFFF);
    XMapWindow(desktop.display, inner);
    XSync(desktop.display, False);

    EXPECT_EQ(GetTopLevelWindowAt({602, 502}), frame);  // the frame's border
    EXPECT_EQ(GetTopLevelWindowAt({700, 600}), frame);  // the application's window
    EXPECT_EQ(GetTopLevelWindowAt({620, 535}), frame);  // a window inside it
    for (Window focus : {frame, client.window(), inner}) {
        desktop.focus(focus);
        EXPECT_EQ(GetFocusedTopLevelWindow(), frame) << focus;
    }
    // The frame goes with the test's connection, after the client window.
}

// The identity under the input point must equal the focus only while that
// window has the focus: never when the focus is elsewhere, PointerRoot (keys
// follow the pointer), None (keys are dropped) or the root.
TEST_F(WindowTest, TheFocusMatchesTheWindowUnderThePointOnlyWhileItHasIt) {
    TestWindow chat(TestWindowOptions{.x = 600, .y = 500, .width = 300, .height = 200});
    TestWindow decoy(TestWindowOptions{.x = 950, .y = 500, .width = 300, .height = 200});
    ASSERT_TRUE(chat.ready() && decoy.ready());
    const WindowIdentity recorded = GetTopLevelWindowAt({700, 600});
    ASSERT_EQ(recorded, chat.window());
    // The pointer over the chat window, where PointerRoot would send the keys.
    XWarpPointer(desktop.display, None, desktop.root(), 0, 0, 0, 0, 700, 600);

    struct Case {
        const char* name;
        Window focus;
        WindowIdentity expected;
    };
    const Case cases[] = {
        {"the chat window", chat.window(), chat.window()},
        {"the decoy", decoy.window(), decoy.window()},
        {"PointerRoot", PointerRoot, unknownWindow},
        {"None", None, unknownWindow},
        {"the root", desktop.root(), unknownWindow},
        {"the chat window again", chat.window(), chat.window()},
    };
    for (const Case& entry : cases) {
        desktop.focus(entry.focus);
        WindowIdentity focused = GetFocusedTopLevelWindow();
        EXPECT_EQ(focused, entry.expected) << entry.name;
        EXPECT_EQ(focused == recorded, entry.expected == chat.window()) << entry.name;
    }
}

// A window that is gone between two requests gives a protocol error, which
// must neither end the process nor name a window.
TEST_F(WindowTest, AWindowThatIsGoneIsNoTopLevelWindow) {
    Display* shared = SharedDisplay();
    ASSERT_NE(shared, nullptr);
    Window gone = XCreateSimpleWindow(desktop.display, desktop.root(), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(desktop.display, gone);
    XSync(desktop.display, False);
    EXPECT_EQ(TopLevelAncestor(shared, gone), static_cast<Window>(None));
    TakeXError();
    EXPECT_EQ(GetTopLevelWindowAt({1250, 1000}), unknownWindow);
}

// Weston frames Xwayland's windows itself; the runner names its Xwayland display.
TEST(XwaylandWindowTest, AWindowIsKnownByWestonsFrame) {
    const char* display = std::getenv("TESSUVO_XWAYLAND_DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no Xwayland display (run tools/run-x11-tests.sh)";
    std::string output = CommandOutput(std::string("DISPLAY=") + display + " " X11_HELPER " framed-window 2>&1");
    EXPECT_EQ(output, "at-window frame\nat-nothing unknown\n");
}
