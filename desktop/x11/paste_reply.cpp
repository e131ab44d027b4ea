// Replies go into the chat client by pasting: an input method (fcitx5, ibus)
// in the client's key path turns typed ASCII into candidates or full-width
// punctuation and reads forwarded keys with an outdated keymap, but it passes
// Ctrl+V and never touches the pasted text. A client that does not take the
// paste gets the reply typed with keys.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <vector>

#include "client_ping.h"
#include "clipboard_owner.h"
#include "desktop/console.h"
#include "desktop/input.h"
#include "last_click.h"
#include "text_conversion.h"
#include "top_level.h"
#include "unicode_typing.h"
#include "x_connection.h"

// Last, for the connection's resource mask: it defines min and max as macros.
#include <X11/Xlibint.h>

static constexpr const char* unreadPasteLine = "[WARNING]聊天窗口未读取粘贴内容 改为逐字输入\n\n";
// How long an awake client has to ask for the text after Ctrl+V (or after it
// answers a ping again once it was busy).
static constexpr auto firstRequestLimit = std::chrono::seconds(1);
// A client that does not answer pings is busy: its request is waited for
// this long after Ctrl+V. Typed keys would reach it only when it wakes, read
// with whatever keymap holds then.
static constexpr auto busyClientLimit = std::chrono::seconds(10);
// An answer to a ping later than this comes from a client that was busy.
static constexpr auto awakeAnswerLimit = std::chrono::milliseconds(100);
// A GTK client clicked into shortly before may drop a Ctrl+V that it gets
// within a few milliseconds of handling the click. Its answer to a ping sent
// after the click shows that it has handled it; Ctrl+V comes this long after
// that answer, for the client's own settling, which no event reports: the
// 10 ms within which the test clients drop it, and 2 ms for the server's
// clock, which counts whole milliseconds.
static constexpr auto settleAfterHandledClick = std::chrono::milliseconds(12);
// A client that does not answer pings gets Ctrl+V this long after the click,
// as a person's hand would.
static constexpr auto settleAfterClick = std::chrono::milliseconds(50);
static constexpr auto busyClickLimit = std::chrono::milliseconds(1000);
// Chromium asks for the text a dozen times and more per paste, and hangs for
// seconds if the owner changes the text meanwhile. Where no read-back of the
// box follows to show that it is done, the paste returns only once this long
// has passed with no request, for a caller that writes the clipboard next.
static constexpr auto quietAfterRequests = std::chrono::milliseconds(50);
// A client that keeps asking cannot hold the reply back longer than this.
static constexpr auto quietLimit = std::chrono::seconds(2);
// Chromium reads a paste in steps; on a busy machine they can lie well over
// 50 ms apart, and a clipboard that changes in between loses the paste. So
// the previous text goes back only once the requests have stopped this long
// (the next pass's read puts it back at once if it comes first). It must
// still come well before the next pass's Ctrl+C (at least the interval and
// 300 ms of the copy gesture's pauses after Enter): a clipboard taken after
// the client's copy key but before the client handles it makes the server
// ignore the client's claim, and the copy is lost.
static constexpr auto quietBeforeRestore = std::chrono::milliseconds(200);
// Where the driver reads the box back, Chromium may be slow to finish its
// paste on a busy machine (its Ctrl+C then comes late too): the previous text
// waits for the read-back, up to the owner's limit for a deferred text.
static constexpr auto readBackLimit = std::chrono::seconds(3);

// Puts the previous clipboard back on every path, so that a failed copy on
// the next pass reads the placeholder and never the reply.
namespace {
struct ClipboardRestore {
    ClipboardText previous;
    bool pending = true;
    void now() {
        if (pending) PutClipboardText(previous);
        pending = false;
    }
    // After a paste, while the client may still be reading the reply.
    void onceQuiet(ClipboardClock::duration quiet) {
        if (pending) PutClipboardTextWhenQuiet(previous, quiet);
        pending = false;
    }
    ~ClipboardRestore() { now(); }
};
}  // namespace

static void warnUnreadPaste() {
    std::cout << std::flush;
    std::cerr << unreadPasteLine << std::flush;
}

static void waitUntil(ClipboardClock::time_point due) {
    auto now = ClipboardClock::now();
    if (due > now) WaitMilliseconds(static_cast<std::uint32_t>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1));
}

// Until the client clicked into last has handled the click and settled. A
// client busy at the click handles the click and a Ctrl+V sent on a clock
// back to back: the ping waits for it, up to a second once it has answered
// pings before (the wait for its read takes over then). A window that has
// never answered gets until the clock's end to answer, then the clock.
static void waitForTheClickToSettle(Display* display, const std::vector<Window>& targets) {
    const auto clickSettled = LastClickTime() + settleAfterClick;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(clickSettled - ClipboardClock::now());
    if (left.count() <= 0) return;
    if (!targets.empty() && PingTargets(display, targets, busyClickLimit, left).answered) {
        waitUntil(ClipboardClock::now() + settleAfterHandledClick);
        return;
    }
    waitUntil(clickSettled);
}

// Ctrl+A, Delete, each after mayGoOn; false when it stopped them or a key was refused.
static bool emptyTheBox(const TypingGuard* mayGoOn) {
    if (mayGoOn != nullptr && !(*mayGoOn)()) return false;
    if (!SimulateHotkey(KeyControl, KeyA)) return false;
    if (mayGoOn != nullptr && !(*mayGoOn)()) return false;
    return SimulateKeyPress(KeyDelete, true);
}

namespace {
enum class PasteTaken { read, unread, stalled };
// What shows the caller that the client is done with the paste: the driver's
// read-back of the box, or a quiet spell before the paste returns.
enum class PasteEnd { readBack, quiet };
}  // namespace

// After Ctrl+V: the client reads the text (read), or answers pings but does
// not read it within a second (unread), or stays silent for busyClientLimit
// (stalled; a client that has never answered a ping counts as unread then).
static PasteTaken waitForTheClientsRead(Display* display, const std::vector<Window>& targets,
                                        const std::function<bool(Window)>& fromClient) {
    const auto start = ClipboardClock::now();
    const auto giveUp = start + busyClientLimit;
    auto requestBy = start + firstRequestLimit;
    bool wasBusy = false;
    bool everBusy = false;
    for (;;) {
        if (WaitForClipboardRequest(fromClient, (std::min)(requestBy, giveUp))) return PasteTaken::read;
        if (targets.empty()) return PasteTaken::unread;
        const auto pinged = ClipboardClock::now();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - pinged);
        PingRound round = PingTargets(display, targets, (std::max)(left, std::chrono::milliseconds(1)));
        // A request that came during the ping.
        if (WaitForClipboardRequest(fromClient, ClipboardClock::now())) return PasteTaken::read;
        // An awake client answers at once; a late answer comes from a client
        // that was busy until now and has the Ctrl+V still before it.
        wasBusy = wasBusy || ClipboardClock::now() - pinged > awakeAnswerLimit;
        if (round.answered) {
            if (!wasBusy) return PasteTaken::unread;
            // Awake again: it handles the Ctrl+V now, and gets its second.
            wasBusy = false;
            requestBy = ClipboardClock::now() + firstRequestLimit;
            continue;
        }
        wasBusy = true;
        everBusy = everBusy || round.busy;
        if (ClipboardClock::now() >= giveUp) return everBusy ? PasteTaken::stalled : PasteTaken::unread;
    }
}

// True unless mayGoOn stopped the reply, the desktop refused Ctrl+V or the
// client stalled.
static bool pasteOrType(const WideString& text, const TypingGuard* mayGoOn, PasteEnd end) {
    auto pasted = std::make_shared<const std::string>(PastableText(text));
    if (pasted->empty()) return true;
    Display* display = SharedDisplay();
    if (display == nullptr) return TypeUnicodeText(text, mayGoOn);
    ClipboardRestore restore{OwnedClipboardText()};
    if (!PutClipboardText(pasted)) {
        restore.now();
        return TypeUnicodeText(text, mayGoOn);
    }
    // The focused client, the one clicked into: pinged before Ctrl+V, while
    // it does not read the text, and after it has read it.
    const std::vector<Window> targets = FindPingTargets(display);
    waitForTheClickToSettle(display, targets);
    if (mayGoOn != nullptr && !(*mayGoOn)()) return false;
    // Every window of one client has the client's resource base: the chat
    // client asks through a window of its own, and clipboard managers (fcitx5
    // has one built in) read every new clipboard through theirs.
    const XID mask = display->resource_mask;
    const Window focused = KeyboardFocusWindow(display);
    const Window client = focused & ~mask;
    auto fromClient = [client, mask](Window requestor) { return client != None && (requestor & ~mask) == client; };
    if (focused != None) KeepOwnTextFromChatClient(focused, mask);
    if (!SimulateHotkey(KeyControl, KeyV)) {
        restore.now();
        return false;
    }
    switch (waitForTheClientsRead(display, targets, fromClient)) {
    case PasteTaken::read:
        break;
    case PasteTaken::unread:
        restore.now();
        warnUnreadPaste();
        // A paste it took late, of another program's text, goes with the keys.
        if (!emptyTheBox(mayGoOn)) return false;
        return TypeUnicodeText(text, mayGoOn);
    case PasteTaken::stalled:
        // The placeholder goes back first, and the client is refused it: a
        // Ctrl+V it handles when it wakes pastes nothing.
        restore.now();
        WarnStalledClientOnce();
        return false;
    }
    // Chromium goes on reading for a while after its first request; a
    // read-back's Ctrl+C reaches it only once its paste is done.
    if (end == PasteEnd::quiet) WaitForClipboardQuiet(quietAfterRequests, ClipboardClock::now() + quietLimit);
    // The client has read the text; its answer to the ping shows that it has
    // also put it in (GTK does so only when the answer arrives) before the
    // read-back's keys or Enter come. A client that does not answer costs the
    // ping's bounded wait. The text the paste displaced goes back after the
    // read-back, or once the client's requests have stopped for a while.
    PingTargets(display, targets);
    // With a read-back to come, the read-back says when the client is done;
    // the clock only bounds a read-back that never comes.
    restore.onceQuiet(end == PasteEnd::readBack ? readBackLimit : quietBeforeRestore);
    return true;
}

void SendUnicodeTextW(const WideString& text) { pasteOrType(text, nullptr, PasteEnd::quiet); }

void SendUnicodeText(const std::string& utf8Text) { SendUnicodeTextW(UTF8ToWide(utf8Text)); }

bool SendUnicodeTextGuarded(const std::string& utf8Text, const TypingGuard& mayGoOn) {
    // The driver reads the box back before Enter and before it writes the clipboard.
    return pasteOrType(UTF8ToWide(utf8Text), &mayGoOn, PasteEnd::readBack);
}

// The box showed the reply: the client has read and put in the paste, so the
// text it displaced goes back at once. It did not: the client may still be
// at it, and the text goes back once its requests have stopped for a while.
void InputBoxReadBack(bool showedTheText) {
    if (showedTheText) {
        PutDeferredClipboardTextNow();
    } else {
        PutDeferredClipboardTextWhenQuiet(quietBeforeRestore);
    }
}
