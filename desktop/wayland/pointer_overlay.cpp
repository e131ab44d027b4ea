/*
 * Finds the pointer by covering the outputs with transparent layer surfaces and catching the enter
 * or motion event that the compositor sends for them. PointerUnderOverlay drives the sequence:
 * create the surfaces, wait for their sizes, attach buffers, nudge the pointer, then dispatch
 * until a position is recorded or the time limit passes. The listener callbacks run during
 * dispatch and hand their results over through the file-level watch and entered, so two calls must
 * not overlap. Both are cleared before the surfaces they point to are destroyed.
 */
#include "pointer_overlay.h"

#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "wayland_connection.h"

// Mapping the overlay and the compositor's answer take a frame or two.
static constexpr int overlayLimitMs = 1000;

namespace {
// One output's overlay. Its address is the layer listener's user data, so it must not move while
// the layer surface lives.
struct OverlaySurface {
    const Output* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_buffer* buffer = nullptr;
    bool configured = false;
    bool closed = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct PointerWatch {
    // Borrowed from the overlays that PointerUnderOverlay owns; holds only those with a buffer
    // committed.
    std::vector<OverlaySurface*> surfaces;
    OverlayPointer seen;
};
}  // namespace

static PointerWatch watch;

// Turns surface-local coordinates into layout ones, which works because the overlay starts at its
// output's corner. With the output's left at 1920, an sx of 100.5 is cut to 100 and gives x 2020.
// A surface not in the watch list changes nothing.
static void record(wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    for (OverlaySurface* overlay : watch.surfaces) {
        if (overlay->surface != surface) continue;
        watch.seen = OverlayPointer{true, overlay->output->left() + wl_fixed_to_int(sx),
                                    overlay->output->top() + wl_fixed_to_int(sy)};
    }
}

// Motion events name no surface, so the one from the last enter is kept here for them.
static wl_surface* entered = nullptr;

static void pointerEnter(void*, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    entered = surface;
    record(surface, sx, sy);
}
static void pointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) { entered = nullptr; }
static void pointerMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    if (entered != nullptr) record(entered, sx, sy);
}
// The empty handlers fill the listener's slots, since libwayland aborts when an event arrives for
// a null one.
static void pointerButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
static void pointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
static void pointerFrame(void*, wl_pointer*) {}
static void pointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
static void pointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
static void pointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
static void pointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

static const wl_pointer_listener pointerListener{pointerEnter, pointerLeave,      pointerMotion,   pointerButton,
                                                 pointerAxis,  pointerFrame,      pointerAxisSource,
                                                 pointerAxisStop, pointerAxisDiscrete, pointerAxisValue120};

static void layerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                           std::uint32_t height) {
    auto* overlay = static_cast<OverlaySurface*>(data);
    // The configure must be acknowledged before the commit that attaches a buffer, or the
    // compositor raises a protocol error.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    overlay->configured = true;
    overlay->width = width;
    overlay->height = height;
}

static void layerClosed(void* data, zwlr_layer_surface_v1*) { static_cast<OverlaySurface*>(data)->closed = true; }

static const zwlr_layer_surface_v1_listener layerListener{layerConfigure, layerClosed};

// A fully transparent buffer of the surface's size: fresh memory is zero.
static wl_buffer* transparentBuffer(wl_shm* shm, std::uint32_t width, std::uint32_t height) {
    // Four bytes a pixel: 1920×1080 gives a stride of 7680 and 8294400 bytes.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t size = stride * height;
    // The upper bound of 256 MiB also keeps the size within the int that the pool request takes.
    if (size == 0 || size > (256u << 20)) return nullptr;
    const int fd = memfd_create("tessuvo-overlay", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    wl_buffer* buffer = nullptr;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0) {
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int>(size));
        buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int>(width), static_cast<int>(height),
                                           static_cast<int>(stride), WL_SHM_FORMAT_ARGB8888);
        // The buffer keeps the pool's memory alive, so the pool and the descriptor can go at once.
        wl_shm_pool_destroy(pool);
    }
    close(fd);
    return buffer;
}

static void destroyOverlay(OverlaySurface& overlay) {
    // The layer object goes before the wl_surface whose role it is. The reset at the end makes a
    // second call harmless.
    if (overlay.layer != nullptr) zwlr_layer_surface_v1_destroy(overlay.layer);
    if (overlay.surface != nullptr) wl_surface_destroy(overlay.surface);
    if (overlay.buffer != nullptr) wl_buffer_destroy(overlay.buffer);
    overlay = OverlaySurface();
}

static wl_pointer* seatPointer(WaylandDesktop& desktop) {
    // Made once and kept for the run, so the listener is added a single time; events between calls
    // find an empty watch list.
    static wl_pointer* pointer = nullptr;
    if (pointer == nullptr && desktop.seat != nullptr) {
        pointer = wl_seat_get_pointer(desktop.seat);
        wl_pointer_add_listener(pointer, &pointerListener, nullptr);
    }
    return pointer;
}

OverlayPointer PointerUnderOverlay() {
    WaylandDesktop* desktop = SharedDesktop();
    if (desktop == nullptr || desktop->layerShell == nullptr || desktop->compositor == nullptr ||
        desktop->shm == nullptr) {
        return OverlayPointer{};
    }
    // The seat has a pointer once the virtual one exists.
    NudgePointer();
    if (seatPointer(*desktop) == nullptr) return OverlayPointer{};
    std::vector<std::unique_ptr<OverlaySurface>> overlays;
    for (const auto& output : desktop->outputs) {
        // Allocated singly, so that growing the vector leaves the listener's pointer valid.
        auto overlay = std::make_unique<OverlaySurface>();
        overlay->output = output.get();
        overlay->surface = wl_compositor_create_surface(desktop->compositor);
        overlay->layer = zwlr_layer_shell_v1_get_layer_surface(desktop->layerShell, overlay->surface, output->output,
                                                               ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "tessuvo-pointer");
        zwlr_layer_surface_v1_add_listener(overlay->layer, &layerListener, overlay.get());
        // Anchored to all four edges with no size set, the surface is given its width and height
        // by the compositor.
        zwlr_layer_surface_v1_set_anchor(overlay->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // With -1 the surface ignores the space panels reserve and covers the whole output;
        // otherwise its origin could be shifted and the recorded position with it.
        zwlr_layer_surface_v1_set_exclusive_zone(overlay->layer, -1);
        // The overlay takes no keyboard focus from the window in use.
        zwlr_layer_surface_v1_set_keyboard_interactivity(overlay->layer, 0);
        // This first commit carries no buffer: it asks for the configure event, and attaching one
        // earlier is a protocol error.
        wl_surface_commit(overlay->surface);
        overlays.push_back(std::move(overlay));
    }
    auto allConfigured = [&] {
        for (const auto& overlay : overlays) {
            // A closed surface counts as answered, so an output that goes away does not use up the
            // whole wait.
            if (!overlay->configured && !overlay->closed) return false;
        }
        return true;
    };
    watch = PointerWatch();
    DispatchUntil(desktop->display, overlayLimitMs, allConfigured);
    for (const auto& overlay : overlays) {
        // Overlays that got no size in time are left out; the others can still find the pointer.
        if (!overlay->configured || overlay->closed) continue;
        overlay->buffer = transparentBuffer(desktop->shm, overlay->width, overlay->height);
        if (overlay->buffer == nullptr) continue;
        wl_surface_attach(overlay->surface, overlay->buffer, 0, 0);
        wl_surface_commit(overlay->surface);
        watch.surfaces.push_back(overlay.get());
    }
    RoundTrip(desktop->display);
    // The compositor gives the pointer to a surface mapped under it on the
    // next motion; a motion by nothing moves nothing.
    NudgePointer();
    DispatchUntil(desktop->display, overlayLimitMs, [] { return watch.seen.seen; });
    // Copied before the reset; seen stays false when no event came within the limit.
    const OverlayPointer seen = watch.seen;
    watch = PointerWatch();
    entered = nullptr;
    for (auto& overlay : overlays) destroyOverlay(*overlay);
    RoundTrip(desktop->display);
    return seen;
}
