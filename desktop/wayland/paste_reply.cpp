// Replies go into the chat client by pasting, as on X11: an input method in
// the client's key path may turn typed text into candidates, but it passes
// Ctrl+V and never touches the pasted text. A data-control source cannot
// tell who reads it: clipboard managers read a new selection at once, so
// only a read that begins after the Ctrl+V counts as the chat client's. A
// client that reads nothing within a second gets the reply typed.
#include <iostream>

#include "clipboard_service.h"
#include "desktop/console.h"
#include "desktop/input.h"
#include "last_click.h"
#include "text_conversion.h"
#include "typing.h"

static constexpr const char* unreadPasteLine = "[WARNING]聊天窗口未读取粘贴内容 改为逐字输入\n\n";
// How long the client has to begin reading after Ctrl+V.
static constexpr auto firstReadLimit = std::chrono::seconds(1);
// A GTK client clicked into shortly before may drop a Ctrl+V that comes
// within milliseconds of the click; this also lets clipboard managers take
// the new selection before the Ctrl+V.
static constexpr auto settleAfterClick = std::chrono::milliseconds(50);
// Chromium reads a paste in several requests: the reply stays until this long
// has passed with none, and at most quietLimit.
static constexpr auto quietAfterReads = std::chrono::milliseconds(50);
static constexpr auto quietLimit = std::chrono::seconds(2);
// The previous text goes back once reads have stopped this long (the next
// pass's read puts it back at once if it comes first).
static constexpr auto quietBeforeRestore = std::chrono::milliseconds(200);

// Puts the previous clipboard back on every path, so that a failed copy on
// the next pass reads the placeholder and never the reply.
namespace {
struct ClipboardRestore {
    ClipboardText previous;
    bool pending = true;
    void now() {
        if (pending) PutClipboardText(previous, true);
        pending = false;
    }
    void onceQuiet() {
        if (pending) PutClipboardTextWhenQuiet(previous, quietBeforeRestore);
        pending = false;
    }
    ~ClipboardRestore() { now(); }
};
}  // namespace

static void waitForTheClickToSettle() {
    const auto due = LastClickTime() + settleAfterClick;
    const auto now = ClipboardClock::now();
    const auto wait = due > now ? due - now : ClipboardClock::duration::zero();
    // The managers' turn comes in any case.
    const auto atLeast = std::chrono::milliseconds(20);
    WaitMilliseconds(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::max<ClipboardClock::duration>(wait, atLeast))
            .count() + 1));
}

// Ctrl+A, Delete, each after mayGoOn; false when it stopped them or a key was refused.
static bool emptyTheBox(const TypingGuard* mayGoOn) {
    if (mayGoOn != nullptr && !(*mayGoOn)()) return false;
    if (!SimulateHotkey(KeyControl, KeyA)) return false;
    if (mayGoOn != nullptr && !(*mayGoOn)()) return false;
    return SimulateKeyPress(KeyDelete, true);
}

// True unless mayGoOn stopped the reply or the desktop refused Ctrl+V.
static bool pasteOrType(const WideString& text, const TypingGuard* mayGoOn) {
    auto pasted = std::make_shared<const std::string>(PastableText(text));
    if (pasted->empty()) return true;
    ClipboardRestore restore{OwnedClipboardText()};
    if (!PutClipboardText(pasted)) {
        restore.now();
        return TypeUnicodeText(text, mayGoOn);
    }
    waitForTheClickToSettle();
    if (mayGoOn != nullptr && !(*mayGoOn)()) return false;
    const std::size_t readsBefore = ReadsOfOwnText();
    if (!SimulateHotkey(KeyControl, KeyV)) {
        restore.now();
        return false;
    }
    if (!WaitForReadOfOwnText(readsBefore, ClipboardClock::now() + firstReadLimit)) {
        restore.now();
        std::cout << std::flush;
        std::cerr << unreadPasteLine << std::flush;
        // A paste it took late, of another program's text, goes with the keys.
        if (!emptyTheBox(mayGoOn)) return false;
        return TypeUnicodeText(text, mayGoOn);
    }
    WaitForClipboardQuiet(quietAfterReads, ClipboardClock::now() + quietLimit);
    restore.onceQuiet();
    return true;
}

void SendUnicodeTextW(const WideString& text) { pasteOrType(text, nullptr); }

void SendUnicodeText(const std::string& utf8Text) { SendUnicodeTextW(UTF8ToWide(utf8Text)); }

bool SendUnicodeTextGuarded(const std::string& utf8Text, const TypingGuard& mayGoOn) {
    return pasteOrType(UTF8ToWide(utf8Text), &mayGoOn);
}

// The paste returns only after its quiet spell, and the read-back's copy of
// the box then takes the selection, which settles a deferred text at once:
// nothing is left for the read-back to end.
void InputBoxReadBack(bool) {}
