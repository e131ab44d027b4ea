// Taking and keeping ownership of CLIPBOARD: each write is taken with a
// server time, so that requests meant for an older owner are told apart, and
// a take-over by another program ends it.
#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <mutex>

#include "clipboard_owner.h"
#include "clipboard_owner_state.h"

// A server time for taking the selection: the time of a property change on
// our own window. The wait is bounded: CurrentTime when no event came, so that
// the thread never waits for ever.
static Time serverTime(Display* display, Window window, Atom stamp) {
    XChangeProperty(display, window, stamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XFlush(display);
    auto deadline = std::chrono::steady_clock::now() + clipboardWriteLimit;
    for (;;) {
        XEvent event;
        if (XCheckTypedWindowEvent(display, window, PropertyNotify, &event) == True) {
            if (event.xproperty.atom == stamp) return event.xproperty.time;
            continue;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return CurrentTime;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()) + 1);
        // Reads what arrived into the queue without blocking.
        XEventsQueued(display, QueuedAfterReading);
    }
}

bool OwnClipboard(ClipboardOwnerThread& thread, const ClipboardText& text) {
    Time now = serverTime(thread.display, thread.window, thread.atoms.stamp);
    bool owns = false;
    if (text) {
        XSetSelectionOwner(thread.display, thread.atoms.clipboard, thread.window, now);
        owns = XGetSelectionOwner(thread.display, thread.atoms.clipboard) == thread.window;
    } else if (XGetSelectionOwner(thread.display, thread.atoms.clipboard) == thread.window) {
        XSetSelectionOwner(thread.display, thread.atoms.clipboard, None, now);
    }
    thread.ownedSince = now;
    return owns;
}

void TakeNewText(ClipboardOwnerThread& thread) {
    ClipboardOwnerState& state = SharedOwnerState();
    ClipboardText text;
    unsigned long number = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // A wake-up for a deferred text only: the current one stays.
        if (state.requested == state.answered) return;
        text = state.requestedText;
        number = state.requested;
    }
    bool owns = OwnClipboard(thread, text);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.answered = number;
        state.owns = owns;
        state.ownedText = owns ? text : nullptr;
        state.requestors.clear();
    }
    state.settled.notify_all();
}

void ClipboardTakenOver(ClipboardOwnerThread& thread) {
    // A take-over that a later write of ours undid (its event was still
    // queued when the write came) ends nothing: the server knows.
    if (XGetSelectionOwner(thread.display, thread.atoms.clipboard) == thread.window) return;
    ClipboardOwnerState& state = SharedOwnerState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.owns = false;
        state.ownedText = nullptr;
        state.deferred = false;  // another program's text is newer
    }
    state.settled.notify_all();
}

bool PutClipboardText(const ClipboardText& utf8) {
    ClipboardOwnerState& state = SharedOwnerState();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.deferred = false;
    if (!EnsureOwnerThread()) return false;
    if (state.failed) return false;
    unsigned long number = ++state.requested;
    state.requestedText = utf8;
    WakeOwnerThread();
    bool settled =
        state.settled.wait_for(lock, clipboardWriteLimit, [&] { return state.failed || state.answered >= number; });
    return settled && !state.failed && state.answered == number && (state.owns || !utf8);
}

ClipboardText OwnedClipboardText() {
    ClipboardOwnerState& state = SharedOwnerState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.deferred) return state.deferredText;
    return state.owns ? state.ownedText : nullptr;
}
