/*
 * Finds the compositor's socket and asks it, over a short connection of its own, which interfaces
 * it announces. ProbeCompositor hands its result struct to noteGlobal, which sets one flag for
 * each known name during a single round trip; OffersWaylandEdition then judges the flags.
 */
#include "compositor_probe.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

std::string WaylandSocketPath() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || name[0] == '\0') return std::string();
    if (name[0] == '/') return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] == '\0') return std::string();
    // The name wayland-1 with /run/user/1000 gives /run/user/1000/wayland-1.
    return std::string(runtime) + "/" + name;
}

static void noteGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    auto& offer = *static_cast<CompositorOffer*>(data);
    const std::string name = interface;
    if (name == "zwlr_screencopy_manager_v1") offer.screencopy = true;
    if (name == "zwlr_virtual_pointer_manager_v1") offer.virtualPointer = true;
    if (name == "zwp_virtual_keyboard_manager_v1") offer.virtualKeyboard = true;
    if (name == "zwlr_data_control_manager_v1") offer.dataControl = true;
    if (name == "wl_seat") offer.seat = true;
    if (name == "wl_output") offer.output = true;
    if (name == "zwlr_layer_shell_v1") offer.layerShell = true;
    if (name == "zwlr_foreign_toplevel_manager_v1") offer.foreignToplevels = true;
}

static void ignoreRemoval(void*, wl_registry*, std::uint32_t) {}

CompositorOffer ProbeCompositor(const std::string& socketPath) {
    CompositorOffer offer;
    if (socketPath.empty()) return offer;
    wl_display* display = wl_display_connect(socketPath.c_str());
    if (display == nullptr) return offer;
    // Static, because libwayland keeps the pointer, not a copy.
    static const wl_registry_listener listener{noteGlobal, ignoreRemoval};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offer);
    // The registry's announcements are sent before the round trip's answer, so one trip collects
    // the full list.
    offer.reached = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // A connection that broke midway may have set some flags; a failed probe reports none.
    if (!offer.reached) offer = CompositorOffer();
    return offer;
}

bool OffersWaylandEdition(const CompositorOffer& offer) {
    // foreignToplevels is left out: its absence does not rule the edition out.
    return offer.reached && offer.screencopy && offer.virtualPointer && offer.virtualKeyboard &&
           offer.dataControl && offer.layerShell && offer.seat && offer.output;
}
