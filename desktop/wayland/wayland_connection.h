#pragma once
// The main thread's connection to the compositor, private to desktop/wayland:
// opened on first use and kept, so that a pixel costs one round trip.
#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "wlr-data-control.h"
#include "wlr-layer-shell.h"
#include "wlr-screencopy.h"
#include "wlr-virtual-pointer.h"
#include "virtual-keyboard.h"
#include "xdg-output.h"

// The exit status when the connection to the compositor is lost; the process
// prints "[ERROR]与Wayland合成器的连接已断开" on standard error first.
constexpr int WaylandConnectionLostExitStatus = 4;

struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;
    // Where it lies in the compositor's logical layout, and its size there.
    int x = 0;
    int y = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int scale = 1;
    int transform = 0;
    // Where xdg-output tells them, the exact logical place and size (at
    // fractional scales wl_output's integer scale gives neither).
    zxdg_output_v1* xdgOutput = nullptr;
    bool logicalKnown = false;
    int logicalX = 0, logicalY = 0, logicalW = 0, logicalH = 0;
    int left() const { return logicalKnown ? logicalX : x; }
    int top() const { return logicalKnown ? logicalY : y; }
    int logicalWidth() const;
    int logicalHeight() const;
};

struct WaylandDesktop {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    // Each output keeps its place in memory: its listener points to it.
    std::vector<std::unique_ptr<Output>> outputs;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwlr_data_control_manager_v1* dataControl = nullptr;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    // The toplevel list's global, bound by its only user on first use.
    std::uint32_t foreignToplevelGlobal = 0;
    std::uint32_t foreignToplevelVersion = 0;
};

// The main thread's desktop; nullptr when no compositor can be reached (the
// next call tries again).
WaylandDesktop* SharedDesktop();
// A connection of its own for another thread, with the registry's globals
// bound the same way; false when none can be opened.
bool OpenDesktop(WaylandDesktop& desktop, bool withManagers);
// Sends what is queued and waits until the compositor has handled it, with
// the events that came before dispatched. Ends the process when the
// connection is lost.
void RoundTrip(wl_display* display);
// Flushes the queue; ends the process when the connection is lost.
void Flush(wl_display* display);
// Ends the process with the connection-lost line.
[[noreturn]] void ConnectionLost();
// Milliseconds on the monotonic clock, for the time stamps of input events.
std::uint32_t EventTime();
// Dispatches the connection's events until done() holds or timeoutMs have
// passed; true when done() holds. Ends the process when the connection is lost.
template <typename Done>
bool DispatchUntil(wl_display* display, int timeoutMs, Done done);
bool DispatchOnce(wl_display* display, int timeoutMs);
// Handles the events that have come in (an output's new scale or mode, say)
// without waiting for more.
inline void TakeEvents(wl_display* display) { DispatchOnce(display, 0); }

template <typename Done>
bool DispatchUntil(wl_display* display, int timeoutMs, Done done) {
    const std::uint32_t start = EventTime();
    while (!done()) {
        const int left = timeoutMs - static_cast<int>(EventTime() - start);
        if (left <= 0) return false;
        DispatchOnce(display, left);
    }
    return true;
}
