// Connections to the compositor. A lost connection ends the process with
// exit status 4: nothing of the desktop works any more.
#include "wayland_connection.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "compositor_probe.h"

int Output::logicalWidth() const {
    if (logicalKnown) return logicalW;
    // A quarter turn swaps the axes.
    const int width = (transform & 1) != 0 ? pixelHeight : pixelWidth;
    return width / std::max(scale, 1);
}

int Output::logicalHeight() const {
    if (logicalKnown) return logicalH;
    const int height = (transform & 1) != 0 ? pixelWidth : pixelHeight;
    return height / std::max(scale, 1);
}

void ConnectionLost() {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        std::fflush(stdout);
        static constexpr char line[] = "[ERROR]与Wayland合成器的连接已断开\n\n";
        if (write(STDERR_FILENO, line, sizeof line - 1) < 0) {
            // Standard error is closed: the exit status still tells.
        }
        _exit(WaylandConnectionLostExitStatus);
    }
    for (;;) pause();
}

void RoundTrip(wl_display* display) {
    if (wl_display_roundtrip(display) < 0) ConnectionLost();
}

void Flush(wl_display* display) {
    if (wl_display_flush(display) < 0 && errno != EAGAIN) ConnectionLost();
}

bool DispatchOnce(wl_display* display, int timeoutMs) {
    if (wl_display_dispatch_pending(display) < 0) ConnectionLost();
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) ConnectionLost();
    }
    Flush(display);
    pollfd connection{wl_display_get_fd(display), POLLIN, 0};
    const int ready = poll(&connection, 1, timeoutMs);
    if (ready <= 0) {
        wl_display_cancel_read(display);
        return false;
    }
    if (wl_display_read_events(display) < 0) ConnectionLost();
    if (wl_display_dispatch_pending(display) < 0) ConnectionLost();
    return true;
}

std::uint32_t EventTime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
}

static Output* outputOf(void* data) { return static_cast<Output*>(data); }

static void outputGeometry(void* data, wl_output*, int x, int y, int, int, int, const char*, const char*,
                           int transform) {
    outputOf(data)->x = x;
    outputOf(data)->y = y;
    outputOf(data)->transform = transform;
}

static void outputMode(void* data, wl_output*, std::uint32_t flags, int width, int height, int) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    outputOf(data)->pixelWidth = width;
    outputOf(data)->pixelHeight = height;
}

static void outputDone(void*, wl_output*) {}
static void outputScale(void* data, wl_output*, int factor) { outputOf(data)->scale = factor; }
static void outputName(void*, wl_output*, const char*) {}
static void outputDescription(void*, wl_output*, const char*) {}

static const wl_output_listener outputListener{outputGeometry, outputMode, outputDone, outputScale, outputName,
                                               outputDescription};

static void xdgPosition(void* data, zxdg_output_v1*, int x, int y) {
    outputOf(data)->logicalX = x;
    outputOf(data)->logicalY = y;
}

static void xdgSize(void* data, zxdg_output_v1*, int width, int height) {
    outputOf(data)->logicalW = width;
    outputOf(data)->logicalH = height;
    outputOf(data)->logicalKnown = width > 0 && height > 0;
}

static void xdgDone(void*, zxdg_output_v1*) {}
static void xdgName(void*, zxdg_output_v1*, const char*) {}
static void xdgDescription(void*, zxdg_output_v1*, const char*) {}

static const zxdg_output_v1_listener xdgOutputListener{xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

static void describeLogically(WaylandDesktop& desktop, Output& output) {
    if (desktop.xdgOutputs == nullptr || output.xdgOutput != nullptr) return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(desktop.xdgOutputs, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
}

namespace {
struct Binding {
    WaylandDesktop* desktop;
    bool withManagers;
};
}  // namespace

template <typename T>
static T* bindAs(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
                 std::uint32_t described) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, described)));
}

static void addGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                      std::uint32_t version) {
    auto* binding = static_cast<Binding*>(data);
    WaylandDesktop& d = *binding->desktop;
    const std::string kind = interface;
    if (kind == "wl_compositor") {
        d.compositor = bindAs<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (kind == "wl_shm") {
        d.shm = bindAs<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (kind == "wl_seat" && d.seat == nullptr) {
        // The first seat: the one every wlroots compositor names seat0.
        d.seat = bindAs<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    } else if (kind == "wl_output") {
        auto output = std::make_unique<Output>();
        output->name = name;
        output->output = bindAs<wl_output>(registry, name, &wl_output_interface, version, 3);
        wl_output_add_listener(output->output, &outputListener, output.get());
        describeLogically(d, *output);
        d.outputs.push_back(std::move(output));
    } else if (kind == "zxdg_output_manager_v1") {
        d.xdgOutputs = bindAs<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
        for (auto& output : d.outputs) describeLogically(d, *output);
    } else if (!binding->withManagers) {
        return;
    } else if (kind == "zwlr_screencopy_manager_v1") {
        d.screencopy = bindAs<zwlr_screencopy_manager_v1>(registry, name, &zwlr_screencopy_manager_v1_interface,
                                                           version, 3);
    } else if (kind == "zwlr_virtual_pointer_manager_v1") {
        d.pointerManager = bindAs<zwlr_virtual_pointer_manager_v1>(
            registry, name, &zwlr_virtual_pointer_manager_v1_interface, version, 2);
    } else if (kind == "zwp_virtual_keyboard_manager_v1") {
        d.keyboardManager = bindAs<zwp_virtual_keyboard_manager_v1>(
            registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
    } else if (kind == "zwlr_layer_shell_v1") {
        d.layerShell = bindAs<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (kind == "zwlr_data_control_manager_v1") {
        d.dataControl = bindAs<zwlr_data_control_manager_v1>(registry, name, &zwlr_data_control_manager_v1_interface,
                                                              version, 2);
    } else if (kind == "zwlr_foreign_toplevel_manager_v1") {
        d.foreignToplevelGlobal = name;
        d.foreignToplevelVersion = version;
    }
}

// An output that goes away keeps its record out of the layout.
static void removeGlobal(void* data, wl_registry*, std::uint32_t name) {
    auto& outputs = static_cast<Binding*>(data)->desktop->outputs;
    outputs.erase(std::remove_if(outputs.begin(), outputs.end(),
                                 [name](const std::unique_ptr<Output>& o) { return o->name == name; }),
                  outputs.end());
}

static const wl_registry_listener registryListener{addGlobal, removeGlobal};

bool OpenDesktop(WaylandDesktop& desktop, bool withManagers) {
    const std::string socket = WaylandSocketPath();
    if (socket.empty()) return false;
    desktop = WaylandDesktop();
    desktop.display = wl_display_connect(socket.c_str());
    if (desktop.display == nullptr) return false;
    // The binding lives as long as the registry: it stays for the whole run.
    auto* binding = new Binding{&desktop, withManagers};
    desktop.registry = wl_display_get_registry(desktop.display);
    wl_registry_add_listener(desktop.registry, &registryListener, binding);
    RoundTrip(desktop.display);
    // The outputs' geometry, mode and scale.
    RoundTrip(desktop.display);
    return true;
}

WaylandDesktop* SharedDesktop() {
    static WaylandDesktop desktop;
    static bool open = false;
    if (!open) open = OpenDesktop(desktop, true);
    return open ? &desktop : nullptr;
}
