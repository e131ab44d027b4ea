// The main thread's side of the clipboard service.
#include <algorithm>

#include "clipboard_state.h"

static ServiceState& state = clipboardState;
// How long a read waits for a client that takes the clipboard late (its copy
// key may pass through an input method first).
static constexpr auto lateCopyLimit = std::chrono::milliseconds(250);

bool PutClipboardText(const ClipboardText& text, bool placeholder) {
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!ClipboardServiceRunning()) return false;
    state.deferred = false;
    OwnSelectionLocked(text, placeholder);
    WakeClipboardService();
    return SyncClipboardService(lock) && (state.owns || !text);
}

ClipboardText OwnedClipboardText() {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.deferred) return state.deferredText;
    return state.owns ? state.text : nullptr;
}

bool ReadOwnClipboardText(std::string& text) {
    ClipboardText deferred;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.started || !state.usable) return false;
        if (state.deferred) deferred = state.deferredText;
    }
    // A read comes long after the paste it follows: the deferred text goes on now.
    if (deferred) PutClipboardText(deferred, true);
    std::unique_lock<std::mutex> lock(state.mutex);
    SyncClipboardService(lock);
    state.changed.wait_for(lock, lateCopyLimit, [] { return !state.owns; });
    if (!state.owns || !state.text) return false;
    text = *state.text;
    return true;
}

void PutClipboardTextWhenQuiet(const ClipboardText& text, ClipboardClock::duration quiet) {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.started || !state.usable) return;
    state.deferred = true;
    state.deferredText = text;
    state.deferredSince = ClipboardClock::now();
    state.deferredQuiet = quiet;
    WakeClipboardService();
}

void WaitForDeferredClipboardText() {
    std::unique_lock<std::mutex> lock(state.mutex);
    const auto giveUp = state.deferredSince + deferredLimit + std::chrono::seconds(1);
    state.changed.wait_until(lock, giveUp, [] { return !state.deferred || !state.usable; });
}

std::size_t ReadsOfOwnText() {
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.reads;
}

bool WaitForReadOfOwnText(std::size_t count, ClipboardClock::time_point deadline) {
    std::unique_lock<std::mutex> lock(state.mutex);
    return state.changed.wait_until(lock, deadline, [&] { return state.reads > count; });
}

void WaitForClipboardQuiet(ClipboardClock::duration quiet, ClipboardClock::time_point deadline) {
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
        const auto until = std::min(std::max(state.lastRead, state.transfers.lastStep()) + quiet, deadline);
        if (ClipboardClock::now() >= until && state.transfers.empty()) return;
        if (ClipboardClock::now() >= deadline) return;
        state.changed.wait_until(lock, std::max(until, ClipboardClock::now() + std::chrono::milliseconds(5)));
    }
}

std::uint64_t SelectionCount() {
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!ClipboardServiceRunning()) return 0;
    SyncClipboardService(lock);
    return state.selections + 1;  // 0 is kept for "cannot tell"
}

bool ForeignSelectionTypes(std::vector<std::string>& types) {
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!ClipboardServiceRunning()) return false;
    SyncClipboardService(lock);
    if (state.owns || state.selection.offer == nullptr) return false;
    types = state.selection.types;
    return true;
}

bool ReceiveSelection(const std::string& type, int fd) {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.usable || state.owns || state.selection.offer == nullptr) return false;
    zwlr_data_control_offer_v1_receive(state.selection.offer, type.c_str(), fd);
    wl_display_flush(state.desktop.display);
    return true;
}
