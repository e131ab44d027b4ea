#include "clipboard_owner.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "desktop/clipboard.h"
#include "text_conversion.h"
#include "x_connection.h"

namespace {
using SharedText = ClipboardText;

// What the main thread and the owner thread share, under the mutex.
struct OwnerState {
    std::mutex mutex;
    std::condition_variable settled;
    bool started = false;
    bool failed = false;           // the thread found no display
    Window window = None;          // the thread's window, the owner while it owns
    SharedText requestedText;      // the text of the newest write
    unsigned long requested = 0;   // number of the newest write
    unsigned long answered = 0;    // number of the write the thread has taken on
    bool owns = false;             // whether that write made it the owner
    SharedText ownedText;          // what it serves
    // Who was given the text of the newest write (TARGETS and TIMESTAMP do
    // not count: a client asks for them before it reads, and may then take a
    // while), and when the last request or piece of a large text was
    // answered; for pasting.
    std::vector<Window> requestors;
    ClipboardClock::time_point lastRequest;
    // A text to put on the clipboard once requests have stopped for a while.
    bool deferred = false;
    SharedText deferredText;
    ClipboardClock::time_point deferredSince;
    ClipboardClock::duration deferredQuiet{};
    // The program's own text (CopyTextToClipboard: the placeholder), which
    // the chat client is never given: a Ctrl+V that the client handles late,
    // after the reply has gone, must paste nothing. The client is known by
    // its resource base (the window that got the last Ctrl+V, masked). The
    // owner thread watches that window: when it is destroyed the client is
    // taken to be gone, since the server hands a closed client's resource
    // base to the next one that connects.
    SharedText keptFromChat;
    Window chatWindow = None;
    Window chatClient = None;
    XID chatClientMask = 0;
    int wakeRead = -1;
    int wakeWrite = -1;
};

struct OwnerAtoms {
    Atom clipboard, targets, timestamp, utf8String, text, incr, stamp;
};

// A large text goes out in pieces (INCR) as the requestor takes them.
struct Transfer {
    Window requestor;
    Atom property;
    Atom type;
    SharedText data;
    std::size_t sent;
    std::chrono::steady_clock::time_point lastStep;
};
}  // namespace

static OwnerState state;
static constexpr auto writeLimit = std::chrono::seconds(1);
static constexpr auto transferLimit = std::chrono::seconds(5);
// A client that keeps asking cannot keep a deferred text off the clipboard longer.
static constexpr auto deferredLimit = std::chrono::seconds(3);
// How long a read waits for a client that takes the clipboard late.
static constexpr auto lateCopyLimit = std::chrono::milliseconds(250);

// When the deferred text is due; the caller holds the mutex.
static ClipboardClock::time_point deferredDue() {
    return std::min(std::max(state.lastRequest, state.deferredSince) + state.deferredQuiet,
                    state.deferredSince + deferredLimit);
}

static OwnerAtoms internAtoms(Display* display) {
    char* names[] = {const_cast<char*>("CLIPBOARD"),   const_cast<char*>("TARGETS"),
                     const_cast<char*>("TIMESTAMP"),   const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("TEXT"),        const_cast<char*>("INCR"),
                     const_cast<char*>("_TESSUVO_TIMESTAMP")};
    Atom atoms[7] = {};
    XInternAtoms(display, names, 7, False, atoms);
    return OwnerAtoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6]};
}

// A server time for taking the selection: the time of a property change on
// our own window. The wait is bounded: CurrentTime when no event came, so that
// the thread never waits for ever.
static Time serverTime(Display* display, Window window, Atom stamp) {
    XChangeProperty(display, window, stamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XFlush(display);
    auto deadline = std::chrono::steady_clock::now() + writeLimit;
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

namespace {
class Owner {
public:
    Owner(Display* display, Window window) : display_(display), window_(window), atoms_(internAtoms(display)) {
        long maxUnits = XExtendedMaxRequestSize(display);
        if (maxUnits == 0) maxUnits = XMaxRequestSize(display);
        std::size_t maxBytes = static_cast<std::size_t>(maxUnits) * 4;
        chunk_ = std::min<std::size_t>(256 * 1024, maxBytes > 4096 ? maxBytes - 1024 : 1024);
    }

    void run(int wakeRead) {
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event);
            }
            dropStalledTransfers();
            TakeXError();  // a requestor that went away; nothing to do about it
            pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeRead, POLLIN, 0}};
            poll(fds, 2, pollTimeout());
            if ((fds[1].revents & POLLIN) != 0) {
                char drained[64];
                while (read(wakeRead, drained, sizeof drained) > 0) {
                }
                watchChatWindow();
                takeNewText();
            }
            takeDeferredTextWhenDue();
        }
    }

private:
    int pollTimeout() {
        int timeout = transfers_.empty() ? -1 : 1000;
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.deferred) return timeout;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deferredDue() - ClipboardClock::now());
        int due = static_cast<int>(std::max<long long>(0, left.count()) + 1);
        return timeout < 0 ? due : std::min(timeout, due);
    }

    void takeNewText() {
        SharedText text;
        unsigned long number = 0;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            // A wake-up for a deferred text only: the current one stays.
            if (state.requested == state.answered) return;
            text = state.requestedText;
            number = state.requested;
        }
        bool owns = own(text);
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.answered = number;
            state.owns = owns;
            state.ownedText = owns ? text : nullptr;
            state.requestors.clear();
        }
        state.settled.notify_all();
    }

    void takeDeferredTextWhenDue() {
        SharedText text;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            if (!state.deferred || ClipboardClock::now() < deferredDue()) return;
            state.deferred = false;
            text = state.deferredText;
        }
        bool owns = own(text);
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.owns = owns;
            state.ownedText = owns ? text : nullptr;
            state.requestors.clear();
        }
        state.settled.notify_all();
    }

    // Makes text the clipboard's (nullptr: gives the clipboard up); true when it owns it now.
    bool own(const SharedText& text) {
        Time now = serverTime(display_, window_, atoms_.stamp);
        bool owns = false;
        if (text) {
            XSetSelectionOwner(display_, atoms_.clipboard, window_, now);
            owns = XGetSelectionOwner(display_, atoms_.clipboard) == window_;
        } else if (XGetSelectionOwner(display_, atoms_.clipboard) == window_) {
            XSetSelectionOwner(display_, atoms_.clipboard, None, now);
        }
        ownedSince_ = now;
        return owns;
    }

    void handle(const XEvent& event) {
        if (event.type == SelectionRequest) {
            serve(event.xselectionrequest);
        } else if (event.type == SelectionClear && event.xselectionclear.selection == atoms_.clipboard) {
            // A take-over that a later write of ours undid (its event was still
            // queued when the write came) ends nothing: the server knows.
            if (XGetSelectionOwner(display_, atoms_.clipboard) == window_) return;
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                state.owns = false;
                state.ownedText = nullptr;
                state.deferred = false;  // another program's text is newer
            }
            state.settled.notify_all();
        } else if (event.type == DestroyNotify) {
            chatWindowDestroyed(event.xdestroywindow.window);
        } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
            continueTransfer(event.xproperty.window, event.xproperty.atom);
        }
    }

    SharedText servedText() {
        std::lock_guard<std::mutex> lock(state.mutex);
        return state.owns ? state.ownedText : nullptr;
    }

    // A text request (not TARGETS or TIMESTAMP) from the chat client for the
    // text kept from it.
    bool keptFrom(Window requestor, Atom target, const SharedText& text) {
        if (target == atoms_.targets || target == atoms_.timestamp) return false;
        std::lock_guard<std::mutex> lock(state.mutex);
        return text == state.keptFromChat && state.chatClient != None &&
               (requestor & ~state.chatClientMask) == state.chatClient;
    }

    // The events the thread needs of window: its property changes while a
    // large text goes to it, its destruction while it is the chat window.
    long eventMaskFor(Window window, bool transferring) const {
        return (transferring ? PropertyChangeMask : NoEventMask) |
               (window == watched_ ? StructureNotifyMask : NoEventMask);
    }

    bool transferringTo(Window window) const {
        return std::any_of(transfers_.begin(), transfers_.end(),
                           [window](const Transfer& transfer) { return transfer.requestor == window; });
    }

    // Watches the chat window named last for its destruction.
    void watchChatWindow() {
        Window named = None;
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            named = state.chatClient != None ? state.chatWindow : None;
        }
        if (named == watched_ || named == window_) return;
        Window previous = watched_;
        watched_ = named;
        if (previous != None) XSelectInput(display_, previous, eventMaskFor(previous, transferringTo(previous)));
        if (named != None) XSelectInput(display_, named, eventMaskFor(named, transferringTo(named)));
        XFlush(display_);
    }

    void chatWindowDestroyed(Window window) {
        if (window != watched_) return;
        watched_ = None;
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.chatWindow == window) state.chatClient = None;
    }

    void serve(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display_;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        // Obsolete requestors name no property: the target is the property then.
        Atom property = request.property != None ? request.property : request.target;
        SharedText text = servedText();
        bool current = request.time == CurrentTime || request.time >= ownedSince_;
        if (text && request.selection == atoms_.clipboard && request.owner == window_ && current &&
            !keptFrom(request.requestor, request.target, text) && answer(request.requestor, property, request.target, text)) {
            reply.property = property;
        }
        XEvent wrapped{};
        wrapped.xselection = reply;
        XSendEvent(display_, request.requestor, False, NoEventMask, &wrapped);
        XFlush(display_);
        if (reply.property != None) {
            bool gaveText = request.target != atoms_.targets && request.target != atoms_.timestamp;
            noteRequest(gaveText ? request.requestor : None);
        }
    }

    // readText: the window that was given the text, or None.
    static void noteRequest(Window readText) {
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            if (readText != None) state.requestors.push_back(readText);
            state.lastRequest = ClipboardClock::now();
        }
        state.settled.notify_all();
    }

    bool answer(Window requestor, Atom property, Atom target, const SharedText& text) {
        if (target == atoms_.targets) {
            Atom offered[] = {atoms_.targets, atoms_.timestamp, atoms_.utf8String, XA_STRING, atoms_.text};
            XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 5);
            return true;
        }
        if (target == atoms_.timestamp) {
            long time = static_cast<long>(ownedSince_);
            XChangeProperty(display_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&time), 1);
            return true;
        }
        if (target == atoms_.utf8String || target == atoms_.text) {
            send(requestor, property, atoms_.utf8String, text);
            return true;
        }
        if (target == XA_STRING) {
            send(requestor, property, XA_STRING, std::make_shared<const std::string>(Utf8ToLatin1(*text)));
            return true;
        }
        return false;
    }

    void send(Window requestor, Atom property, Atom type, const SharedText& data) {
        if (data->size() <= chunk_) {
            XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data->data()), static_cast<int>(data->size()));
            return;
        }
        if (requestor != window_) XSelectInput(display_, requestor, eventMaskFor(requestor, true));
        long size = static_cast<long>(data->size());
        XChangeProperty(display_, requestor, property, atoms_.incr, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        transfers_.push_back(Transfer{requestor, property, type, data, 0, std::chrono::steady_clock::now()});
    }

    // The requestor deleted the property: it took the last piece.
    void continueTransfer(Window requestor, Atom property) {
        for (std::size_t i = 0; i < transfers_.size(); ++i) {
            Transfer& transfer = transfers_[i];
            if (transfer.requestor != requestor || transfer.property != property) continue;
            std::size_t piece = std::min(chunk_, transfer.data->size() - transfer.sent);
            XChangeProperty(display_, requestor, property, transfer.type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(transfer.data->data() + transfer.sent),
                            static_cast<int>(piece));
            XFlush(display_);
            transfer.sent += piece;
            transfer.lastStep = std::chrono::steady_clock::now();
            noteRequest(None);
            // The empty piece ends the transfer.
            if (piece == 0) finish(i);
            return;
        }
    }

    void finish(std::size_t index) {
        Window requestor = transfers_[index].requestor;
        transfers_.erase(transfers_.begin() + static_cast<std::ptrdiff_t>(index));
        for (const Transfer& other : transfers_) {
            if (other.requestor == requestor) return;
        }
        // A requestor may name our own window, whose events the thread needs.
        if (requestor != window_) XSelectInput(display_, requestor, eventMaskFor(requestor, false));
    }

    void dropStalledTransfers() {
        auto now = std::chrono::steady_clock::now();
        for (std::size_t i = transfers_.size(); i-- > 0;) {
            if (now - transfers_[i].lastStep > transferLimit) finish(i);
        }
    }

    Display* display_;
    Window window_;
    OwnerAtoms atoms_;
    std::size_t chunk_ = 0;
    Time ownedSince_ = CurrentTime;
    Window watched_ = None;
    std::vector<Transfer> transfers_;
};
}  // namespace

static void runOwner(int wakeRead) {
    Display* display = OpenThreadConnection();
    Window window = None;
    if (display != nullptr) {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display, window, PropertyChangeMask);
        XSync(display, False);
    }
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.failed = display == nullptr;
        state.window = window;
    }
    state.settled.notify_all();
    if (display == nullptr) return;
    Owner owner(display, window);
    owner.run(wakeRead);
}

// The thread takes no signals: they belong to the main thread, which holds
// them back while the keyboard map is borrowed.
static bool startOwner() {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    state.wakeRead = pipeEnds[0];
    state.wakeWrite = pipeEnds[1];
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    std::thread(runOwner, state.wakeRead).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return true;
}

bool CopyTextToClipboard(const WideString& text) {
    auto own = std::make_shared<const std::string>(WideToUtf8UpToNul(text));
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.keptFromChat = own;
    }
    return PutClipboardText(own);
}

void KeepOwnTextFromChatClient(Window window, XID mask) {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.chatWindow = window;
    state.chatClient = window & ~mask;
    state.chatClientMask = mask;
    // The owner thread starts watching the window.
    char wake = 1;
    if (state.started && write(state.wakeWrite, &wake, 1) < 0) {
        // The pipe is full: the thread has a wake-up pending already.
    }
}

bool PutClipboardText(const ClipboardText& utf8) {
    std::unique_lock<std::mutex> lock(state.mutex);
    state.deferred = false;
    if (!state.started) {
        if (!startOwner()) return false;
        state.started = true;
    }
    if (state.failed) return false;
    unsigned long number = ++state.requested;
    state.requestedText = utf8;
    char wake = 1;
    if (write(state.wakeWrite, &wake, 1) < 0) {
        // The pipe is full: the thread has a wake-up pending already.
    }
    bool settled = state.settled.wait_for(lock, writeLimit, [&] { return state.failed || state.answered >= number; });
    return settled && !state.failed && state.answered == number && (state.owns || !utf8);
}

ClipboardText OwnedClipboardText() {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.deferred) return state.deferredText;
    return state.owns ? state.ownedText : nullptr;
}

void PutClipboardTextWhenQuiet(const ClipboardText& text, ClipboardClock::duration quiet) {
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.started || state.failed) return;
    state.deferred = true;
    state.deferredText = text;
    state.deferredSince = ClipboardClock::now();
    state.deferredQuiet = quiet;
    char wake = 1;
    if (write(state.wakeWrite, &wake, 1) < 0) {
        // The pipe is full: the thread has a wake-up pending already.
    }
}

bool WaitForClipboardRequest(const std::function<bool(Window)>& fromClient, ClipboardClock::time_point deadline) {
    std::unique_lock<std::mutex> lock(state.mutex);
    std::size_t seen = 0;
    return state.settled.wait_until(lock, deadline, [&] {
        for (; seen < state.requestors.size(); ++seen) {
            if (fromClient(state.requestors[seen])) return true;
        }
        return false;
    });
}

void WaitForDeferredClipboardText() {
    std::unique_lock<std::mutex> lock(state.mutex);
    // The owner thread puts it on by deferredLimit; the margin is for a busy machine.
    const auto giveUp = state.deferredSince + deferredLimit + std::chrono::seconds(1);
    state.settled.wait_until(lock, giveUp, [] { return !state.deferred || state.failed; });
}

void WaitForClipboardQuiet(ClipboardClock::duration quiet, ClipboardClock::time_point deadline) {
    std::unique_lock<std::mutex> lock(state.mutex);
    for (;;) {
        auto quietFrom = state.lastRequest + quiet;
        auto until = std::min(quietFrom, deadline);
        if (ClipboardClock::now() >= until) return;
        // A request moves lastRequest on; the loop then waits for the new end.
        state.settled.wait_until(lock, until);
    }
}

bool ReadOwnClipboardText(Display* display, std::string& text) {
    Window window = None;
    SharedText owned;
    bool deferred = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        deferred = state.deferred;
        owned = state.deferredText;
    }
    // A read comes long after the paste it follows: the deferred text goes on now.
    if (deferred) PutClipboardText(owned);
    {
        // The copy key reaches a client through its input method first: the
        // client may take the clipboard a while after the read comes.
        std::unique_lock<std::mutex> lock(state.mutex);
        state.settled.wait_for(lock, lateCopyLimit, [] { return !state.owns; });
        window = state.window;
        owned = state.owns ? state.ownedText : nullptr;
    }
    if (window == None || !owned) return false;
    static Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    if (XGetSelectionOwner(display, clipboard) != window) return false;
    text = *owned;
    return true;
}
