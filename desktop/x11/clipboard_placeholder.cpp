// The placeholder's policy: the program's own text is refused to the chat
// client (a Ctrl+V it handles late must paste nothing), the chat window is
// watched so that the refusal ends with its client, and the text that a paste
// displaced comes back once the client has stopped reading the reply, or at
// once when the program reads the clipboard itself.
#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "clipboard_owner.h"
#include "clipboard_owner_state.h"
#include "desktop/clipboard.h"
#include "text_conversion.h"

// A client that keeps asking cannot keep a deferred text off the clipboard longer.
static constexpr auto deferredLimit = std::chrono::seconds(3);
// How long a read waits for a client that takes the clipboard late.
static constexpr auto lateCopyLimit = std::chrono::milliseconds(250);

bool CopyTextToClipboard(const WideString& text) {
    auto own = std::make_shared<const std::string>(WideToUtf8UpToNul(text));
    ClipboardOwnerState& state = SharedOwnerState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.keptFromChat = own;
    }
    return PutClipboardText(own);
}

void KeepOwnTextFromChatClient(Window window, XID mask) {
    ClipboardOwnerState& state = SharedOwnerState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.chatWindow = window;
    state.chatClient = window & ~mask;
    state.chatClientMask = mask;
    // The owner thread starts watching the window.
    WakeOwnerThread();
}

bool KeptFromChatClient(const ClipboardOwnerThread& thread, Window requestor, Atom target, const ClipboardText& text) {
    if (target == thread.atoms.targets || target == thread.atoms.timestamp) return false;
    ClipboardOwnerState& state = SharedOwnerState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return text == state.keptFromChat && state.chatClient != None &&
           (requestor & ~state.chatClientMask) == state.chatClient;
}

void WatchChatWindow(ClipboardOwnerThread& thread) {
    ClipboardOwnerState& state = SharedOwnerState();
    Window named = None;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        named = state.chatClient != None ? state.chatWindow : None;
    }
    if (named == thread.watched || named == thread.window) return;
    Window previous = thread.watched;
    thread.watched = named;
    if (previous != None) {
        XSelectInput(thread.display, previous, EventMaskFor(thread, previous, TransferringTo(thread, previous)));
    }
    if (named != None) XSelectInput(thread.display, named, EventMaskFor(thread, named, TransferringTo(thread, named)));
    XFlush(thread.display);
}

void ChatWindowDestroyed(ClipboardOwnerThread& thread, Window window) {
    if (window != thread.watched) return;
    thread.watched = None;
    ClipboardOwnerState& state = SharedOwnerState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.chatWindow == window) state.chatClient = None;
}

ClipboardClock::time_point DeferredTextDue() {
    ClipboardOwnerState& state = SharedOwnerState();
    return std::min(std::max(state.lastRequest, state.deferredSince) + state.deferredQuiet,
                    state.deferredSince + deferredLimit);
}

void TakeDeferredTextWhenDue(ClipboardOwnerThread& thread) {
    ClipboardOwnerState& state = SharedOwnerState();
    ClipboardText text;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.deferred || ClipboardClock::now() < DeferredTextDue()) return;
        state.deferred = false;
        text = state.deferredText;
    }
    bool owns = OwnClipboard(thread, text);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.owns = owns;
        state.ownedText = owns ? text : nullptr;
        state.requestors.clear();
    }
    state.settled.notify_all();
}

void PutClipboardTextWhenQuiet(const ClipboardText& text, ClipboardClock::duration quiet) {
    ClipboardOwnerState& state = SharedOwnerState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.started || state.failed) return;
    state.deferred = true;
    state.deferredText = text;
    state.deferredSince = ClipboardClock::now();
    state.deferredQuiet = quiet;
    WakeOwnerThread();
}

void WaitForDeferredClipboardText() {
    ClipboardOwnerState& state = SharedOwnerState();
    std::unique_lock<std::mutex> lock(state.mutex);
    // The owner thread puts it on by deferredLimit; the margin is for a busy machine.
    const auto giveUp = state.deferredSince + deferredLimit + std::chrono::seconds(1);
    state.settled.wait_until(lock, giveUp, [&] { return !state.deferred || state.failed; });
}

void PutDeferredClipboardTextNow() {
    ClipboardOwnerState& state = SharedOwnerState();
    ClipboardText deferredText;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.deferred) return;
        deferredText = state.deferredText;
    }
    PutClipboardText(deferredText);
}

void PutDeferredClipboardTextWhenQuiet(ClipboardClock::duration quiet) {
    ClipboardOwnerState& state = SharedOwnerState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.deferred) return;
    state.deferredQuiet = quiet;
    WakeOwnerThread();
}

bool ReadOwnClipboardText(Display* display, std::string& text) {
    ClipboardOwnerState& state = SharedOwnerState();
    static Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Window window = None;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        window = state.window;
    }
    // A read of our own clipboard comes after the client has done with the
    // paste: a deferred text goes on now. Not over another program's copy
    // (the input box's, read back right after the paste) that the owner
    // thread has not yet heard of: the server knows who owns it.
    if (window != None && XGetSelectionOwner(display, clipboard) == window) PutDeferredClipboardTextNow();
    ClipboardText owned;
    {
        // The copy key reaches a client through its input method first: the
        // client may take the clipboard a while after the read comes.
        std::unique_lock<std::mutex> lock(state.mutex);
        state.settled.wait_for(lock, lateCopyLimit, [&] { return !state.owns; });
        window = state.window;
        owned = state.owns ? state.ownedText : nullptr;
    }
    if (window == None || !owned) return false;
    if (XGetSelectionOwner(display, clipboard) != window) return false;
    text = *owned;
    return true;
}
