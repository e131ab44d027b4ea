#pragma once
// The clipboard service's shared state, private to the service thread
// (clipboard_service.cpp) and the calls of the main thread
// (clipboard_requests.cpp); everything in it is under its mutex.
#include <condition_variable>
#include <mutex>

#include "clipboard_service.h"
#include "clipboard_transfers.h"
#include "wayland_connection.h"

struct SelectionOffer {
    zwlr_data_control_offer_v1* offer = nullptr;
    std::vector<std::string> types;
};

// What the main thread and the service thread share, under the mutex.
struct ServiceState {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool usable = false;
    WaylandDesktop desktop;
    zwlr_data_control_device_v1* device = nullptr;
    int wake = -1;
    std::vector<SelectionOffer> offers;  // announced, not yet the selection
    SelectionOffer selection;            // another program's current selection
    std::uint64_t selections = 0;
    std::uint64_t syncsAsked = 0, syncsDone = 0;
    // The program's own selection.
    zwlr_data_control_source_v1* source = nullptr;
    ClipboardText text;
    bool placeholder = false;
    bool owns = false;  // the source is the selection and not cancelled
    ClipboardClock::time_point ownedSince;
    std::size_t reads = 0;
    ClipboardClock::time_point lastRead;
    bool deferred = false;
    ClipboardText deferredText;
    ClipboardClock::time_point deferredSince;
    ClipboardClock::duration deferredQuiet{};
    Transfers transfers;
};

extern ServiceState clipboardState;

// A client that keeps reading cannot keep a deferred text off the clipboard longer.
constexpr auto deferredLimit = std::chrono::seconds(3);

void WakeClipboardService();
// Starts the service once; the caller holds the mutex. False when it cannot run.
bool ClipboardServiceRunning();
// Waits until the service has handled every event the compositor sent before
// the call; the caller holds the lock.
bool SyncClipboardService(std::unique_lock<std::mutex>& lock);
// Makes text the selection; the caller holds the mutex.
void OwnSelectionLocked(const ClipboardText& text, bool placeholder);
