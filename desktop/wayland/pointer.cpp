// The pointer and the left button, through the compositor's virtual pointer:
// absolute motion over the box around all outputs, in logical coordinates,
// so that a position lands on the logical pixel it names at any scale.
#include <linux/input-event-codes.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "desktop/console.h"
#include "desktop/display_scale.h"
#include "desktop/input.h"
#include "input_report.h"
#include "last_click.h"
#include "output_layout.h"
#include "pixel_guard.h"
#include "pointer_overlay.h"
#include "wayland_connection.h"

// A cursor image is at most this far from its hot spot at the sizes in use
// (24 logical pixels by default, 48 for the large ones).
static constexpr int cursorReach = 64;
// For the client under the pointer to drop its hover highlight.
static constexpr std::uint32_t hoverSettleMs = 150;

static std::chrono::steady_clock::time_point lastRelease;
std::chrono::steady_clock::time_point LastClickTime() { return lastRelease; }

KnownPointer& PointerAsKnown() {
    static KnownPointer pointer;
    return pointer;
}

static zwlr_virtual_pointer_v1* virtualPointer(WaylandDesktop& desktop) {
    static zwlr_virtual_pointer_v1* pointer = nullptr;
    if (pointer == nullptr && desktop.pointerManager != nullptr) {
        pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(desktop.pointerManager, desktop.seat);
    }
    return pointer;
}

// Event times only move forward: clients count a press with the time of the
// one before as no new click, and a triple click would stop at a double one.
static std::uint32_t nextEventTime() {
    static std::uint32_t last = 0;
    last = std::max(EventTime(), last + 1);
    return last;
}

static bool placeAt(int x, int y) {
    WaylandDesktop* desktop = SharedDesktop();
    if (desktop == nullptr) return false;
    zwlr_virtual_pointer_v1* pointer = virtualPointer(*desktop);
    TakeEvents(desktop->display);
    const LayoutBox layout = LayoutOf(*desktop);
    if (pointer == nullptr || layout.width <= 0 || layout.height <= 0) return false;
    // The compositor keeps the pointer inside the layout; so does this.
    const int left = std::clamp(x, layout.x, layout.x + layout.width - 1) - layout.x;
    const int top = std::clamp(y, layout.y, layout.y + layout.height - 1) - layout.y;
    zwlr_virtual_pointer_v1_motion_absolute(pointer, nextEventTime(), static_cast<std::uint32_t>(left),
                                            static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(layout.width),
                                            static_cast<std::uint32_t>(layout.height));
    zwlr_virtual_pointer_v1_frame(pointer);
    RoundTrip(desktop->display);
    PointerAsKnown() = KnownPointer{true, left + layout.x, top + layout.y};
    return true;
}

// XWayland stamps the X events of a click with its own clock when it handles
// them, not with the time given here, and Chromium under XWayland takes a
// press with the same time as the one before for a new first click: three
// clicks in a row would select nothing. A press waits this long after the
// release before it, so that each press comes in a millisecond of its own.
static constexpr auto pressAfterRelease = std::chrono::milliseconds(3);

static bool pressButton(bool press, bool release) {
    WaylandDesktop* desktop = SharedDesktop();
    zwlr_virtual_pointer_v1* pointer = desktop != nullptr ? virtualPointer(*desktop) : nullptr;
    if (pointer == nullptr) return false;
    if (press) {
        const auto due = lastRelease + pressAfterRelease;
        if (std::chrono::steady_clock::now() < due) std::this_thread::sleep_until(due);
        zwlr_virtual_pointer_v1_button(pointer, nextEventTime(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    if (release) {
        zwlr_virtual_pointer_v1_button(pointer, nextEventTime(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    RoundTrip(desktop->display);
    if (release) lastRelease = std::chrono::steady_clock::now();
    return true;
}

bool NudgePointer() {
    WaylandDesktop* desktop = SharedDesktop();
    zwlr_virtual_pointer_v1* pointer = desktop != nullptr ? virtualPointer(*desktop) : nullptr;
    if (pointer == nullptr) return false;
    zwlr_virtual_pointer_v1_motion(pointer, nextEventTime(), wl_fixed_from_int(0), wl_fixed_from_int(0));
    zwlr_virtual_pointer_v1_frame(pointer);
    RoundTrip(desktop->display);
    return true;
}

bool PlaceCursor(int x, int y) { return placeAt(lx(x), ly(y)); }

void MoveMouseTo(int x, int y) {
    ReportInput(PlaceCursor(x, y), "[INFO]模拟鼠标移动成功\n\n", "[WARNING]模拟鼠标移动失败\n\n");
}

bool SimulateMouseClick() {
    return ReportInput(pressButton(true, true), "[INFO]模拟点击成功\n\n", "[WARNING]模拟点击失败\n\n");
}

void MouseLeftDown() {
    ReportInput(pressButton(true, false), "[INFO]模拟鼠标按下成功\n\n", "[WARNING]模拟鼠标按下失败\n\n");
}

void MouseLeftUp() {
    ReportInput(pressButton(false, true), "[INFO]模拟鼠标抬起成功\n\n", "[WARNING]模拟鼠标抬起失败\n\n");
}

// No Wayland client may read the pointer outside its own surfaces: a
// transparent overlay over every output shows where it is.
Coord GetCurrentMouseCoord() {
    const OverlayPointer seen = PointerUnderOverlay();
    if (seen.seen) PointerAsKnown() = KnownPointer{true, seen.x, seen.y};
    const KnownPointer& known = PointerAsKnown();
    return known.known ? Coord{dx(known.x), dy(known.y)} : Coord{0, 0};
}

void KeepThePointerOffThePixel(int x, int y) {
    const KnownPointer known = PointerAsKnown();
    if (!known.known || std::abs(known.x - x) >= cursorReach || std::abs(known.y - y) >= cursorReach) return;
    // Straight above the pixel at the top edge, off every message row, as the
    // calibration does; at the bottom edge when the pixel is near the top.
    WaylandDesktop* desktop = SharedDesktop();
    if (desktop == nullptr) return;
    const LayoutBox layout = LayoutOf(*desktop);
    const int awayX = std::max(x, layout.x + 100);
    const int awayY = y - layout.y >= cursorReach ? layout.y : layout.y + layout.height - 1;
    if (placeAt(awayX, awayY)) WaitMilliseconds(hoverSettleMs);
}
