// Serving requests for the program's text: TARGETS, TIMESTAMP, the text as
// UTF-8 or Latin-1, a large text in pieces (INCR) with a bound on how long a
// requestor may take over each, and a note of who read it and when, for the
// paste that waits on the client's reads.
#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "clipboard_owner.h"
#include "clipboard_owner_state.h"
#include "text_conversion.h"

// A requestor that takes no piece for this long loses the rest.
static constexpr auto transferLimit = std::chrono::seconds(5);

long EventMaskFor(const ClipboardOwnerThread& thread, Window window, bool transferring) {
    return (transferring ? PropertyChangeMask : NoEventMask) |
           (window == thread.watched ? StructureNotifyMask : NoEventMask);
}

bool TransferringTo(const ClipboardOwnerThread& thread, Window window) {
    return std::any_of(thread.transfers.begin(), thread.transfers.end(),
                       [window](const ClipboardTransfer& transfer) { return transfer.requestor == window; });
}

static ClipboardText servedText() {
    ClipboardOwnerState& state = SharedOwnerState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.owns ? state.ownedText : nullptr;
}

// readText: the window that was given the text, or None.
static void noteRequest(Window readText) {
    ClipboardOwnerState& state = SharedOwnerState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (readText != None) state.requestors.push_back(readText);
        state.lastRequest = ClipboardClock::now();
    }
    state.settled.notify_all();
}

static void send(ClipboardOwnerThread& thread, Window requestor, Atom property, Atom type, const ClipboardText& data) {
    if (data->size() <= thread.chunk) {
        XChangeProperty(thread.display, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
        return;
    }
    if (requestor != thread.window) XSelectInput(thread.display, requestor, EventMaskFor(thread, requestor, true));
    long size = static_cast<long>(data->size());
    XChangeProperty(thread.display, requestor, property, thread.atoms.incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
    thread.transfers.push_back(ClipboardTransfer{requestor, property, type, data, 0, std::chrono::steady_clock::now()});
}

static bool answer(ClipboardOwnerThread& thread, Window requestor, Atom property, Atom target, const ClipboardText& text) {
    const ClipboardOwnerAtoms& atoms = thread.atoms;
    if (target == atoms.targets) {
        Atom offered[] = {atoms.targets, atoms.timestamp, atoms.utf8String, XA_STRING, atoms.text};
        XChangeProperty(thread.display, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered), 5);
        return true;
    }
    if (target == atoms.timestamp) {
        long time = static_cast<long>(thread.ownedSince);
        XChangeProperty(thread.display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&time), 1);
        return true;
    }
    if (target == atoms.utf8String || target == atoms.text) {
        send(thread, requestor, property, atoms.utf8String, text);
        return true;
    }
    if (target == XA_STRING) {
        send(thread, requestor, property, XA_STRING, std::make_shared<const std::string>(Utf8ToLatin1(*text)));
        return true;
    }
    return false;
}

void ServeRequest(ClipboardOwnerThread& thread, const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = thread.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Obsolete requestors name no property: the target is the property then.
    Atom property = request.property != None ? request.property : request.target;
    ClipboardText text = servedText();
    bool current = request.time == CurrentTime || request.time >= thread.ownedSince;
    if (text && request.selection == thread.atoms.clipboard && request.owner == thread.window && current &&
        !KeptFromChatClient(thread, request.requestor, request.target, text) &&
        answer(thread, request.requestor, property, request.target, text)) {
        reply.property = property;
    }
    XEvent wrapped{};
    wrapped.xselection = reply;
    XSendEvent(thread.display, request.requestor, False, NoEventMask, &wrapped);
    XFlush(thread.display);
    if (reply.property != None) {
        bool gaveText = request.target != thread.atoms.targets && request.target != thread.atoms.timestamp;
        noteRequest(gaveText ? request.requestor : None);
    }
}

static void finish(ClipboardOwnerThread& thread, std::size_t index) {
    Window requestor = thread.transfers[index].requestor;
    thread.transfers.erase(thread.transfers.begin() + static_cast<std::ptrdiff_t>(index));
    if (TransferringTo(thread, requestor)) return;
    // A requestor may name our own window, whose events the thread needs.
    if (requestor != thread.window) XSelectInput(thread.display, requestor, EventMaskFor(thread, requestor, false));
}

void ContinueTransfer(ClipboardOwnerThread& thread, Window requestor, Atom property) {
    for (std::size_t i = 0; i < thread.transfers.size(); ++i) {
        ClipboardTransfer& transfer = thread.transfers[i];
        if (transfer.requestor != requestor || transfer.property != property) continue;
        std::size_t piece = std::min(thread.chunk, transfer.data->size() - transfer.sent);
        XChangeProperty(thread.display, requestor, property, transfer.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(transfer.data->data() + transfer.sent),
                        static_cast<int>(piece));
        XFlush(thread.display);
        transfer.sent += piece;
        transfer.lastStep = std::chrono::steady_clock::now();
        noteRequest(None);
        // The empty piece ends the transfer.
        if (piece == 0) finish(thread, i);
        return;
    }
}

void DropStalledTransfers(ClipboardOwnerThread& thread) {
    auto now = std::chrono::steady_clock::now();
    for (std::size_t i = thread.transfers.size(); i-- > 0;) {
        if (now - thread.transfers[i].lastStep > transferLimit) finish(thread, i);
    }
}

bool WaitForClipboardRequest(const std::function<bool(Window)>& fromClient, ClipboardClock::time_point deadline) {
    ClipboardOwnerState& state = SharedOwnerState();
    std::unique_lock<std::mutex> lock(state.mutex);
    std::size_t seen = 0;
    return state.settled.wait_until(lock, deadline, [&] {
        for (; seen < state.requestors.size(); ++seen) {
            if (fromClient(state.requestors[seen])) return true;
        }
        return false;
    });
}

void WaitForClipboardQuiet(ClipboardClock::duration quiet, ClipboardClock::time_point deadline) {
    ClipboardOwnerState& state = SharedOwnerState();
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
        auto quietFrom = state.lastRequest + quiet;
        auto until = std::min(quietFrom, deadline);
        if (ClipboardClock::now() >= until) return;
        // A request moves lastRequest on; the loop then waits for the new end.
        state.settled.wait_until(lock, until);
    }
}
