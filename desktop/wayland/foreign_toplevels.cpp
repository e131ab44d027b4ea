// The toplevel list on the main connection. Each toplevel's state comes in
// parts: a state event, then done; wlroots sends a change's done from its
// idle loop, which may come after the answer to a round trip, so the
// activated window is read only once every change has had its done.
#include "foreign_toplevels.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "wayland_connection.h"
#include "wlr-foreign-toplevel.h"

namespace {
struct Toplevel {
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    WindowIdentity identity = unknownWindow;
    bool activated = false;         // as of the last done
    bool activatedPending = false;  // as of the last state event
    bool changing = false;          // a state event came, its done not yet
};

struct ToplevelList {
    bool bound = false;
    bool finished = false;
    // Each record keeps its place in memory: its handle's listener points to it.
    std::vector<std::unique_ptr<Toplevel>> toplevels;
    WindowIdentity lastIdentity = unknownWindow;
};
}  // namespace

static ToplevelList list;

// The version described in the project's protocol file.
static constexpr std::uint32_t describedVersion = 3;
static constexpr std::uint32_t activatedState = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
// How long the rest of a change may take to come.
static constexpr int changeLimitMs = 100;

static Toplevel* toplevelOf(void* data) { return static_cast<Toplevel*>(data); }

static void title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
static void appId(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
static void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
static void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

static void state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    Toplevel& toplevel = *toplevelOf(data);
    const auto* first = static_cast<const std::uint32_t*>(states->data);
    const std::size_t count = states->size / sizeof(std::uint32_t);
    toplevel.activatedPending = std::find(first, first + count, activatedState) != first + count;
    toplevel.changing = true;
}

static void done(void* data, zwlr_foreign_toplevel_handle_v1*) {
    Toplevel& toplevel = *toplevelOf(data);
    toplevel.activated = toplevel.activatedPending;
    toplevel.changing = false;
}

static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    std::erase_if(list.toplevels, [data](const std::unique_ptr<Toplevel>& t) { return t.get() == data; });
}

static const zwlr_foreign_toplevel_handle_v1_listener handleListener{title, appId, outputEnter, outputLeave,
                                                                     state, done,  closed,      parent};

static void toplevelAdded(void*, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->handle = handle;
    toplevel->identity = ++list.lastIdentity;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, toplevel.get());
    list.toplevels.push_back(std::move(toplevel));
}

// The compositor stopped telling: nothing is known from here on.
static void finished(void*, zwlr_foreign_toplevel_manager_v1* manager) {
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    list.finished = true;
}

static const zwlr_foreign_toplevel_manager_v1_listener managerListener{toplevelAdded, finished};

static WaylandDesktop* boundDesktop() {
    WaylandDesktop* desktop = SharedDesktop();
    if (desktop == nullptr || desktop->foreignToplevelGlobal == 0 || list.finished) return nullptr;
    if (!list.bound) {
        list.bound = true;
        auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(desktop->registry, desktop->foreignToplevelGlobal,
                             &zwlr_foreign_toplevel_manager_v1_interface,
                             std::min(desktop->foreignToplevelVersion, describedVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(manager, &managerListener, nullptr);
        // The toplevels there are, then each one's details.
        RoundTrip(desktop->display);
        RoundTrip(desktop->display);
    }
    return list.finished ? nullptr : desktop;
}

bool ForeignToplevelsOffered() { return boundDesktop() != nullptr; }

WindowIdentity ActivatedForeignToplevel() {
    WaylandDesktop* desktop = boundDesktop();
    if (desktop == nullptr) return unknownWindow;
    RoundTrip(desktop->display);
    const auto settled = [] {
        return std::none_of(list.toplevels.begin(), list.toplevels.end(),
                            [](const std::unique_ptr<Toplevel>& t) { return t->changing; });
    };
    if (!DispatchUntil(desktop->display, changeLimitMs, settled) || list.finished) return unknownWindow;
    WindowIdentity activated = unknownWindow;
    for (const auto& toplevel : list.toplevels) {
        if (!toplevel->activated) continue;
        if (activated != unknownWindow) return unknownWindow;
        activated = toplevel->identity;
    }
    return activated;
}
