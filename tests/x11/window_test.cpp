// The top-level window under a point and the one with the focus, against
// plain Xlib windows of the test's own: stacked, raised, framed the way a
// reparenting window manager frames them, and the focus moved among them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <X11/Xutil.h>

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
    // A frame at (x, y) with window inside it (in a wrapper window when
    // wrapped), as a reparenting window manager makes it.
    Window frame(Window window, int x, int y, int width, int height, bool wrapped) {
        Window frame = XCreateSimpleWindow(display, root(), x, y, static_cast<unsigned>(width),
                                           static_cast<unsigned>(height), 0, 0, 0x303030);
        // A decoration beside the client, as title bars are.
        Window title = XCreateSimpleWindow(display, frame, 0, 0, static_cast<unsigned>(width), 18, 0, 0, 0x505050);
        XMapWindow(display, title);
        Window parent = frame;
        if (wrapped) {
            parent = XCreateSimpleWindow(display, frame, 4, 20, static_cast<unsigned>(width - 8),
                                         static_cast<unsigned>(height - 24), 0, 0, 0);
            XMapWindow(display, parent);
        }
        XReparentWindow(display, window, parent, wrapped ? 0 : 4, wrapped ? 0 : 20);
        XMapRaised(display, frame);
        XMapWindow(display, window);
        XSync(display, False);
        return frame;
    }
    // The frame gone, its window back on the root where it was, as a window
    // manager that ends leaves it.
    void unframe(Window window, Window frame) {
        XReparentWindow(display, window, root(), 600, 500);
        XDestroyWindow(display, frame);
        XMapRaised(display, window);
        XSync(display, False);
    }
    // WM_STATE on window, as a window manager sets it on the windows it manages.
    void markManaged(Window window) {
        Atom wmState = XInternAtom(display, "WM_STATE", False);
        long state[2] = {NormalState, None};
        XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(state), 2);
        XSync(display, False);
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

// Under a reparenting window manager the child of the root is the frame, and
// a window manager that restarts or is replaced makes new frames: the
// application's window (the one with WM_STATE), which keeps its id, is what
// a point on it and its focus name, directly in the frame or one wrapper deeper.
TEST_F(WindowTest, AFramedWindowIsKnownByTheApplicationsWindowThroughANewFrame) {
    TestWindow client(TestWindowOptions{.x = 0, .y = 0, .width = 300, .height = 200});
    ASSERT_TRUE(client.ready());
    Window inner = XCreateSimpleWindow(desktop.display, client.window(), 10, 10, 50, 50, 0, 0, 0xFFFFFF);
    XMapWindow(desktop.display, inner);
    desktop.markManaged(client.window());

    struct Case {
        const char* name;
        bool wrapped;  // the window manager puts a wrapper between frame and client
    };
    for (const Case& entry : {Case{"first frame", false}, Case{"after a restart", false}, Case{"wrapped", true}}) {
        Window frame = desktop.frame(client.window(), 600, 500, 308, 224, entry.wrapped);
        EXPECT_EQ(GetTopLevelWindowAt({602, 502}), client.window()) << entry.name;  // the frame's border
        EXPECT_EQ(GetTopLevelWindowAt({700, 600}), client.window()) << entry.name;  // the application's window
        EXPECT_EQ(GetTopLevelWindowAt({620, 535}), client.window()) << entry.name;  // a window inside it
        for (Window focus : {frame, client.window(), inner}) {
            desktop.focus(focus);
            EXPECT_EQ(GetFocusedTopLevelWindow(), client.window()) << entry.name << " " << focus;
        }
        desktop.unframe(client.window(), frame);
    }
}

// Where nothing carries WM_STATE (no window manager runs, or a frame whose
// window manager does not set it), the child of the root is the identity.
TEST_F(WindowTest, WithoutWmStateTheChildOfTheRootIsTheIdentity) {
    TestWindow client(TestWindowOptions{.x = 0, .y = 0, .width = 300, .height = 200});
    ASSERT_TRUE(client.ready());
    Window frame = desktop.frame(client.window(), 600, 500, 308, 224, false);
    EXPECT_EQ(GetTopLevelWindowAt({700, 600}), frame);
    desktop.focus(client.window());
    EXPECT_EQ(GetFocusedTopLevelWindow(), frame);
    desktop.unframe(client.window(), frame);
    EXPECT_EQ(GetTopLevelWindowAt({700, 600}), client.window());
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

// Weston frames Xwayland's windows itself and sets WM_STATE on them; the
// runner names its Xwayland display.
TEST(XwaylandWindowTest, AWindowIsKnownByItsOwnIdInsideWestonsFrame) {
    const char* display = std::getenv("TESSUVO_XWAYLAND_DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no Xwayland display (run tools/run-x11-tests.sh)";
    std::string output = CommandOutput(std::string("DISPLAY=") + display + " " X11_HELPER " framed-window 2>&1");
    EXPECT_EQ(output, "at-window window\nat-nothing unknown\n");
}
