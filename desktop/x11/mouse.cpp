// The pointer and the left button, through XTest.
#include <X11/extensions/XTest.h>

#include "desktop/display_scale.h"
#include "desktop/input.h"
#include "input_report.h"
#include "last_click.h"
#include "x_connection.h"

// Chromium takes a press with the same server time (in milliseconds) as the
// one before for the same event and gives it the same click count: three
// clicks in a row would stop at a double click, and the copy would find
// nothing selected. So the server holds each press back for 1 ms.
static constexpr unsigned long pressDelayMilliseconds = 1;

static std::chrono::steady_clock::time_point lastRelease;

std::chrono::steady_clock::time_point LastClickTime() { return lastRelease; }

static bool fakeButton(bool press, bool release) {
    Display* display = SharedDisplay();
    if (display == nullptr) return false;
    bool queued = true;
    if (press) queued = XTestFakeButtonEvent(display, Button1, True, pressDelayMilliseconds) != 0 && queued;
    if (release) queued = XTestFakeButtonEvent(display, Button1, False, CurrentTime) != 0 && queued;
    bool done = SyncWithoutError(display) && queued;
    if (release) lastRelease = std::chrono::steady_clock::now();
    return done;
}

bool PlaceCursor(int x, int y) {
    int cursorY = ly(y);
    int cursorX = lx(x);
    Display* display = SharedDisplay();
    return display != nullptr && XTestFakeMotionEvent(display, -1, cursorX, cursorY, CurrentTime) != 0 &&
           SyncWithoutError(display);
}

void MoveMouseTo(int x, int y) {
    ReportInput(PlaceCursor(x, y), "[INFO]模拟鼠标移动成功\n\n", "[WARNING]模拟鼠标移动失败\n\n");
}

bool SimulateMouseClick() {
    return ReportInput(fakeButton(true, true), "[INFO]模拟点击成功\n\n", "[WARNING]模拟点击失败\n\n");
}

void MouseLeftDown() {
    ReportInput(fakeButton(true, false), "[INFO]模拟鼠标按下成功\n\n", "[WARNING]模拟鼠标按下失败\n\n");
}

void MouseLeftUp() {
    ReportInput(fakeButton(false, true), "[INFO]模拟鼠标抬起成功\n\n", "[WARNING]模拟鼠标抬起失败\n\n");
}

Coord GetCurrentMouseCoord() {
    Display* display = SharedDisplay();
    if (display == nullptr) return Coord{0, 0};
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                  &buttons);
    return Coord{dx(rootX), dy(rootY)};
}
