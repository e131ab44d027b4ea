// Pixel sampling: a window painted a known colour, points off the screen, and
// no display at all.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "desktop/screen.h"
#include "test_window.h"
#include "x11_test_support.h"

TEST(PixelTest, ReadsTheColourOfPaintedWindows) {
    TestWindowOptions green;
    green.rgb = 0x0AB005;
    TestWindowOptions pale;
    pale.x = 500;
    pale.rgb = 0xABCDEF;
    TestWindow first(green);
    TestWindow second(pale);
    ASSERT_TRUE(first.ready() && second.ready());
    EXPECT_EQ(GetPixelColorHex(100, 100), "#0AB005");  // the corner pixel
    EXPECT_EQ(GetPixelColorHex(399, 299), "#0AB005");
    EXPECT_EQ(GetPixelColorHex(650, 200), "#ABCDEF");
}

TEST(PixelTest, PointsOffTheScreenAreInvalid) {
    const int points[][2] = {{-1, 0}, {0, -1}, {1280, 0}, {0, 1024}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}};
    for (const auto& point : points) {
        EXPECT_EQ(GetPixelColorHex(point[0], point[1]), "#INVALID") << point[0] << "," << point[1];
    }
    // The screen still reads afterwards.
    EXPECT_EQ(GetPixelColorHex(0, 0).size(), 7u);
}

// A failed read on a Wayland session is put down to a native Wayland window,
// which an X11 client can neither read nor drive; elsewhere nothing is said.
TEST(ColourReadFailureTest, IsANativeWaylandWindowWhileAWaylandSessionRuns) {
    const char* before = std::getenv("WAYLAND_DISPLAY");
    const std::string kept = before == nullptr ? "" : before;
    struct Case {
        const char* waylandDisplay;  // nullptr: not set
        ColourReadFailure expected;
    };
    const Case cases[] = {{nullptr, ColourReadFailure::unexplained},
                          {"", ColourReadFailure::unexplained},
                          {"wayland-1", ColourReadFailure::nativeWaylandWindow}};
    for (const Case& c : cases) {
        if (c.waylandDisplay == nullptr) {
            unsetenv("WAYLAND_DISPLAY");
        } else {
            setenv("WAYLAND_DISPLAY", c.waylandDisplay, 1);
        }
        EXPECT_EQ(WhyNoColourWasRead(), c.expected) << (c.waylandDisplay ? c.waylandDisplay : "(not set)");
    }
    if (before == nullptr) {
        unsetenv("WAYLAND_DISPLAY");
    } else {
        setenv("WAYLAND_DISPLAY", kept.c_str(), 1);
    }
}

// Every operation without a display: the error texts and warnings, no crash.
TEST(NoDisplayTest, EveryOperationReportsItsFailure) {
    std::string output = CommandOutput("env -u DISPLAY " X11_HELPER " no-display 2>&1");
    EXPECT_EQ(output,
              "pixel #ERROR\n"
              "read 0 无法打开剪贴板\n"
              "write 0\n"
              "[WARNING]模拟鼠标移动失败\n\n"
              "[WARNING]模拟点击失败\n\n"
              "[WARNING]模拟鼠标按下失败\n\n"
              "[WARNING]模拟鼠标抬起失败\n\n"
              "[WARNING]模拟键盘输入失败\n\n"
              "[WARNING]模拟键盘输入失败\n\n"
              "[WARNING]模拟键盘输入失败\n\n"
              "pointer 0 0\n");
}

// Under Weston with Xwayland the root window cannot be read; the window under
// the point can. The runner starts Weston and names its Xwayland display.
TEST(XwaylandPixelTest, ReadsTheWindowWhereTheRootCannotBeRead) {
    const char* display = std::getenv("TESSUVO_XWAYLAND_DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no Xwayland display (run tools/run-x11-tests.sh)";
    std::string output = CommandOutput(std::string("DISPLAY=") + display + " " X11_HELPER " paint-and-sample 2>&1");
    EXPECT_EQ(output, "window #0AB005\nroot-readable 0\noff-screen #INVALID\n");
}
