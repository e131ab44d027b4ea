// The service thread: it dispatches the data-control events, serves the
// program's text to readers and puts a deferred text on when it is due.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "clipboard_state.h"

ServiceState clipboardState;
static ServiceState& state = clipboardState;

static constexpr auto writeLimit = std::chrono::seconds(1);

static const char* const offeredTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"};

void WakeClipboardService() {
    const std::uint64_t one = 1;
    if (write(state.wake, &one, sizeof one) < 0) {
        // The counter is full: a wake-up is pending already.
    }
}

static void destroyOffer(SelectionOffer& offer) {
    if (offer.offer != nullptr) zwlr_data_control_offer_v1_destroy(offer.offer);
    offer = SelectionOffer();
}

static void offerType(void*, zwlr_data_control_offer_v1* offer, const char* type) {
    std::lock_guard<std::mutex> lock(state.mutex);
    for (SelectionOffer& pending : state.offers) {
        if (pending.offer == offer && pending.types.size() < 64) pending.types.emplace_back(type);
    }
}

static const zwlr_data_control_offer_v1_listener offerListener{offerType};

static void deviceDataOffer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, nullptr);
    std::lock_guard<std::mutex> lock(state.mutex);
    state.offers.push_back(SelectionOffer{offer, {}});
}

static void deviceSelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.selections;
        destroyOffer(state.selection);
        for (SelectionOffer& pending : state.offers) {
            if (pending.offer == offer) std::swap(pending, state.selection);
        }
        for (SelectionOffer& other : state.offers) destroyOffer(other);
        state.offers.clear();
    }
    state.changed.notify_all();
}

static void devicePrimary(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    // The primary selection is not the clipboard; its offer is not kept.
    std::lock_guard<std::mutex> lock(state.mutex);
    for (SelectionOffer& pending : state.offers) {
        if (pending.offer == offer) destroyOffer(pending);
    }
    state.offers.erase(std::remove_if(state.offers.begin(), state.offers.end(),
                                      [](const SelectionOffer& o) { return o.offer == nullptr; }),
                       state.offers.end());
}

static void deviceFinished(void*, zwlr_data_control_device_v1*) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.usable = false;
    state.changed.notify_all();
}

static const zwlr_data_control_device_v1_listener deviceListener{deviceDataOffer, deviceSelection, deviceFinished,
                                                                  devicePrimary};

static void sourceSend(void*, zwlr_data_control_source_v1* source, const char* type, int fd) {
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto now = ClipboardClock::now();
    const bool current = source == state.source && state.owns && state.text;
    // The placeholder goes to clipboard managers, which read a new selection
    // at once, and to nobody later: a late paste gets nothing.
    if (!current || (state.placeholder && now - state.ownedSince > placeholderServed)) {
        close(fd);
        return;
    }
    ++state.reads;
    state.lastRead = now;
    state.transfers.start(fd, type, state.text);
    state.changed.notify_all();
}

static void sourceCancelled(void*, zwlr_data_control_source_v1* source) {
    std::lock_guard<std::mutex> lock(state.mutex);
    zwlr_data_control_source_v1_destroy(source);
    if (source != state.source) return;
    state.source = nullptr;
    state.owns = false;
    state.deferred = false;  // another program's text is newer
    state.changed.notify_all();
}

static const zwlr_data_control_source_v1_listener sourceListener{sourceSend, sourceCancelled};

static void syncDone(void*, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    std::lock_guard<std::mutex> lock(state.mutex);
    ++state.syncsDone;
    state.changed.notify_all();
}

static const wl_callback_listener syncListener{syncDone};

void OwnSelectionLocked(const ClipboardText& text, bool placeholder) {
    if (state.source != nullptr) zwlr_data_control_source_v1_destroy(state.source);
    state.source = nullptr;
    state.owns = false;
    state.text = text;
    state.placeholder = placeholder;
    state.reads = 0;
    if (text) {
        state.source = zwlr_data_control_manager_v1_create_data_source(state.desktop.dataControl);
        zwlr_data_control_source_v1_add_listener(state.source, &sourceListener, nullptr);
        for (const char* type : offeredTypes) zwlr_data_control_source_v1_offer(state.source, type);
        state.owns = true;
        state.ownedSince = ClipboardClock::now();
    }
    zwlr_data_control_device_v1_set_selection(state.device, state.source);
    wl_display_flush(state.desktop.display);
}

static ClipboardClock::time_point deferredDue() {
    return std::min(std::max(state.lastRead, state.deferredSince) + state.deferredQuiet,
                    state.deferredSince + deferredLimit);
}

static void serve() {
    wl_display* display = state.desktop.display;
    for (;;) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) ConnectionLost();
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) ConnectionLost();
        std::vector<pollfd> fds = {{wl_display_get_fd(display), POLLIN, 0}, {state.wake, POLLIN, 0}};
        int timeout = -1;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.transfers.addPolls(fds, timeout);
            if (state.deferred) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deferredDue() - ClipboardClock::now());
                const int due = static_cast<int>(std::max<long long>(0, left.count()) + 1);
                timeout = timeout < 0 ? due : std::min(timeout, due);
            }
        }
        poll(fds.data(), fds.size(), timeout);
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            if (wl_display_read_events(display) < 0) ConnectionLost();
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0) ConnectionLost();
        std::uint64_t drained = 0;
        if ((fds[1].revents & POLLIN) != 0 && read(state.wake, &drained, sizeof drained) < 0) {
            // Nothing was pending after all.
        }
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.transfers.proceed(fds)) state.lastRead = ClipboardClock::now();
        if (state.deferred && ClipboardClock::now() >= deferredDue()) {
            state.deferred = false;
            OwnSelectionLocked(state.deferredText, true);
            state.changed.notify_all();
        }
    }
}

// The thread takes no signals: they belong to the main thread.
static bool startService() {
    if (!OpenDesktop(state.desktop, true) || state.desktop.dataControl == nullptr || state.desktop.seat == nullptr) {
        return false;
    }
    state.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state.wake < 0) return false;
    state.device = zwlr_data_control_manager_v1_get_data_device(state.desktop.dataControl, state.desktop.seat);
    // Its events lock the state: the service thread alone dispatches them.
    zwlr_data_control_device_v1_add_listener(state.device, &deviceListener, nullptr);
    wl_display_flush(state.desktop.display);
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread(serve).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return true;
}

bool ClipboardServiceRunning() {
    if (!state.started) {
        state.started = true;
        state.usable = startService();
    }
    return state.usable;
}

bool SyncClipboardService(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t number = ++state.syncsAsked;
    wl_callback* callback = wl_display_sync(state.desktop.display);
    wl_callback_add_listener(callback, &syncListener, nullptr);
    wl_display_flush(state.desktop.display);
    WakeClipboardService();
    return state.changed.wait_for(lock, writeLimit, [&] { return state.syncsDone >= number || !state.usable; });
}
