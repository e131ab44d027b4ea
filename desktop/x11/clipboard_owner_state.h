#pragma once
// Inside the clipboard owner, private to its files: what the main thread and
// the owner thread share, the owner thread's own record, and the steps its
// event loop takes, one file for each job (the thread, ownership, serving
// requests, the placeholder).
#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "clipboard_owner.h"

// What the main thread and the owner thread share, under the mutex.
struct ClipboardOwnerState {
    std::mutex mutex;
    std::condition_variable settled;
    bool started = false;
    bool failed = false;           // the thread found no display
    Window window = None;          // the thread's window, the owner while it owns
    ClipboardText requestedText;   // the text of the newest write
    unsigned long requested = 0;   // number of the newest write
    unsigned long answered = 0;    // number of the write the thread has taken on
    bool owns = false;             // whether that write made it the owner
    ClipboardText ownedText;       // what it serves
    // Who was given the text of the newest write (TARGETS and TIMESTAMP do
    // not count: a client asks for them before it reads, and may then take a
    // while), and when the last request or piece of a large text was
    // answered; for pasting.
    std::vector<Window> requestors;
    ClipboardClock::time_point lastRequest;
    // A text to put on the clipboard once requests have stopped for a while.
    bool deferred = false;
    ClipboardText deferredText;
    ClipboardClock::time_point deferredSince;
    ClipboardClock::duration deferredQuiet{};
    // The program's own text (CopyTextToClipboard: the placeholder), which
    // the chat client is never given: a Ctrl+V that the client handles late,
    // after the reply has gone, must paste nothing. The client is known by
    // its resource base (the window that got the last Ctrl+V, masked). The
    // owner thread watches that window: when it is destroyed the client is
    // taken to be gone, since the server hands a closed client's resource
    // base to the next one that connects.
    ClipboardText keptFromChat;
    Window chatWindow = None;
    Window chatClient = None;
    XID chatClientMask = 0;
    int wakeRead = -1;
    int wakeWrite = -1;
};

ClipboardOwnerState& SharedOwnerState();

// How long a write waits for the owner thread to take it on.
inline constexpr auto clipboardWriteLimit = std::chrono::seconds(1);

// Starts the owner thread on the first call; false when it cannot run. The
// caller holds the mutex.
bool EnsureOwnerThread();
// Makes the owner thread look at the shared state again. The caller holds
// the mutex; nothing happens before the thread has started.
void WakeOwnerThread();

struct ClipboardOwnerAtoms {
    Atom clipboard, targets, timestamp, utf8String, text, incr, stamp;
};

// A large text goes out in pieces (INCR) as the requestor takes them.
struct ClipboardTransfer {
    Window requestor;
    Atom property;
    Atom type;
    ClipboardText data;
    std::size_t sent;
    std::chrono::steady_clock::time_point lastStep;
};

// The owner thread's own: its connection, its window and what it serves.
struct ClipboardOwnerThread {
    Display* display;
    Window window;
    ClipboardOwnerAtoms atoms;
    std::size_t chunk;              // the largest piece one request carries
    Time ownedSince = CurrentTime;  // the server time of the last take or give-up
    Window watched = None;          // the chat window, watched for its destruction
    std::vector<ClipboardTransfer> transfers;
};

// Ownership (clipboard_ownership.cpp).
// Makes text the clipboard's (nullptr: gives the clipboard up); true when it owns it now.
bool OwnClipboard(ClipboardOwnerThread& thread, const ClipboardText& text);
// Takes on the newest write, if the thread has not yet.
void TakeNewText(ClipboardOwnerThread& thread);
// Another program took the clipboard (SelectionClear).
void ClipboardTakenOver(ClipboardOwnerThread& thread);

// Serving requests (clipboard_serving.cpp).
void ServeRequest(ClipboardOwnerThread& thread, const XSelectionRequestEvent& request);
// The requestor deleted the property: it took the last piece of a large text.
void ContinueTransfer(ClipboardOwnerThread& thread, Window requestor, Atom property);
void DropStalledTransfers(ClipboardOwnerThread& thread);
bool TransferringTo(const ClipboardOwnerThread& thread, Window window);
// The events the thread needs of window: its property changes while a large
// text goes to it, its destruction while it is the chat window.
long EventMaskFor(const ClipboardOwnerThread& thread, Window window, bool transferring);

// The placeholder and the text that comes back after a paste
// (clipboard_placeholder.cpp).
// A text request (not TARGETS or TIMESTAMP) from the chat client for the
// text kept from it.
bool KeptFromChatClient(const ClipboardOwnerThread& thread, Window requestor, Atom target, const ClipboardText& text);
// Watches the chat window named last for its destruction.
void WatchChatWindow(ClipboardOwnerThread& thread);
void ChatWindowDestroyed(ClipboardOwnerThread& thread, Window window);
// When the deferred text is due; the caller holds the mutex.
ClipboardClock::time_point DeferredTextDue();
void TakeDeferredTextWhenDue(ClipboardOwnerThread& thread);
