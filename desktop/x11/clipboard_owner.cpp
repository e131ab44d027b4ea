// The owner thread and its wake-up: a connection and a window of its own, an
// event loop that hands each event to the job it belongs to, and a pipe on
// which the main thread wakes it for a new text or a new chat window.
#include "clipboard_owner.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "clipboard_owner_state.h"
#include "x_connection.h"

ClipboardOwnerState& SharedOwnerState() {
    static ClipboardOwnerState state;
    return state;
}

void WakeOwnerThread() {
    ClipboardOwnerState& state = SharedOwnerState();
    char wake = 1;
    if (state.started && write(state.wakeWrite, &wake, 1) < 0) {
        // The pipe is full: the thread has a wake-up pending already.
    }
}

static ClipboardOwnerAtoms internAtoms(Display* display) {
    char* names[] = {const_cast<char*>("CLIPBOARD"),   const_cast<char*>("TARGETS"),
                     const_cast<char*>("TIMESTAMP"),   const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("TEXT"),        const_cast<char*>("INCR"),
                     const_cast<char*>("_TESSUVO_TIMESTAMP")};
    Atom atoms[7] = {};
    XInternAtoms(display, names, 7, False, atoms);
    return ClipboardOwnerAtoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6]};
}

static ClipboardOwnerThread ownerThreadOn(Display* display, Window window) {
    long maxUnits = XExtendedMaxRequestSize(display);
    if (maxUnits == 0) maxUnits = XMaxRequestSize(display);
    std::size_t maxBytes = static_cast<std::size_t>(maxUnits) * 4;
    std::size_t chunk = std::min<std::size_t>(256 * 1024, maxBytes > 4096 ? maxBytes - 1024 : 1024);
    return ClipboardOwnerThread{display, window, internAtoms(display), chunk, CurrentTime, None, {}};
}

// Until a stalled transfer is due to be dropped, or the deferred text due.
static int pollTimeout(const ClipboardOwnerThread& thread) {
    int timeout = thread.transfers.empty() ? -1 : 1000;
    ClipboardOwnerState& state = SharedOwnerState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.deferred) return timeout;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(DeferredTextDue() - ClipboardClock::now());
    int due = static_cast<int>(std::max<long long>(0, left.count()) + 1);
    return timeout < 0 ? due : std::min(timeout, due);
}

static void handle(ClipboardOwnerThread& thread, const XEvent& event) {
    if (event.type == SelectionRequest) {
        ServeRequest(thread, event.xselectionrequest);
    } else if (event.type == SelectionClear && event.xselectionclear.selection == thread.atoms.clipboard) {
        ClipboardTakenOver(thread);
    } else if (event.type == DestroyNotify) {
        ChatWindowDestroyed(thread, event.xdestroywindow.window);
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
        ContinueTransfer(thread, event.xproperty.window, event.xproperty.atom);
    }
}

static void serveForEver(ClipboardOwnerThread& thread, int wakeRead) {
    for (;;) {
        while (XPending(thread.display) > 0) {
            XEvent event;
            XNextEvent(thread.display, &event);
            handle(thread, event);
        }
        DropStalledTransfers(thread);
        TakeXError();  // a requestor that went away; nothing to do about it
        pollfd fds[2] = {{ConnectionNumber(thread.display), POLLIN, 0}, {wakeRead, POLLIN, 0}};
        poll(fds, 2, pollTimeout(thread));
        if ((fds[1].revents & POLLIN) != 0) {
            char drained[64];
            while (read(wakeRead, drained, sizeof drained) > 0) {
            }
            WatchChatWindow(thread);
            TakeNewText(thread);
        }
        TakeDeferredTextWhenDue(thread);
    }
}

static void runOwner(int wakeRead) {
    ClipboardOwnerState& state = SharedOwnerState();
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
    ClipboardOwnerThread thread = ownerThreadOn(display, window);
    serveForEver(thread, wakeRead);
}

// The thread takes no signals: they belong to the main thread, which holds
// them back while the keyboard map is borrowed.
bool EnsureOwnerThread() {
    ClipboardOwnerState& state = SharedOwnerState();
    if (state.started) return true;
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
    state.started = true;
    return true;
}
