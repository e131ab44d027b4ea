// Types any text into the focused window with XTest. Characters the keymap
// has (ASCII) go through their own keys; every other one is bound to a block
// of borrowed keycodes, up to two per key, one batch at a time. Around each
// remap a round trip through the client makes sure that it reads the keys of a
// batch with the map of that batch.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <iostream>

#include "client_ping.h"
#include "input_report.h"
#include "keyboard_map.h"
#include "keymap_borrowing.h"
#include "text_conversion.h"
#include "unicode_typing.h"
#include "x_connection.h"

namespace {
struct KeyStroke {
    KeyCode keycode;
    bool shifted;
};

struct TypingKeys {
    KeyCode shift = 0;
    KeyCode end = 0;
};
}  // namespace

// A client that has answered pings before and then stops is stalled: it
// would read the keys queued for it with whatever keymap holds when it wakes.
static constexpr auto stalledClientLimit = std::chrono::seconds(10);

static constexpr const char* unansweredPingLine =
    "[WARNING]目标窗口未在100ms内响应同步请求 输入的文字可能有误\n\n";

static KeySym keysymOf(char32_t character) {
    if (character == '\n') return XK_Return;  // with Shift: a line break, not a send
    if (character == '\t') return XK_Tab;
    if (character < 0x100) return character;  // ASCII and Latin-1 have keysyms of their own value
    return 0x01000000 + character;
}

// A line break typed as Shift+Return: chat clients send the message on Return.
// Printable ASCII goes through the keymap's own keys only while its first
// layout is active; under another one (Russian beside US, say) those keys
// give that layout's characters, and ASCII is lent keys like the rest.
static bool keyOfOwnMap(const KeyboardMap& map, char32_t character, bool firstLayout, KeyStroke& stroke) {
    bool printable = character >= 0x20 && character <= 0x7E;
    if (character != '\n' && character != '\t' && !(printable && firstLayout)) return false;
    if (!FindKey(map, keysymOf(character), false, stroke.keycode, stroke.shifted)) return false;
    if (character == '\n') stroke.shifted = true;
    return true;
}

static void pressStroke(Display* display, const TypingKeys& keys, KeyStroke stroke, bool& queued) {
    if (stroke.shifted) queued = XTestFakeKeyEvent(display, keys.shift, True, CurrentTime) != 0 && queued;
    queued = XTestFakeKeyEvent(display, stroke.keycode, True, CurrentTime) != 0 && queued;
    queued = XTestFakeKeyEvent(display, stroke.keycode, False, CurrentTime) != 0 && queued;
    if (stroke.shifted) queued = XTestFakeKeyEvent(display, keys.shift, False, CurrentTime) != 0 && queued;
}

// One batch from position on: the keystrokes and the keysyms to bind, two per
// borrowed key. Returns the position after the batch.
static std::size_t planBatch(const std::u32string& text, std::size_t position, const KeyboardMap& map,
                             bool firstLayout, const BorrowedKeys& borrowed, std::vector<KeyStroke>& strokes,
                             std::vector<KeySym>& bound) {
    strokes.clear();
    bound.clear();
    std::size_t capacity = borrowed.lentKeycodes.size() * 2;
    for (; position < text.size(); ++position) {
        char32_t character = text[position];
        if (IsUntypable(character)) continue;
        KeyStroke stroke{0, false};
        if (keyOfOwnMap(map, character, firstLayout, stroke)) {
            strokes.push_back(stroke);
            continue;
        }
        KeySym keysym = keysymOf(character);
        std::size_t slot = 0;
        while (slot < bound.size() && bound[slot] != keysym) ++slot;
        if (slot == bound.size()) {
            if (bound.size() == capacity) break;
            bound.push_back(keysym);
        }
        strokes.push_back(KeyStroke{static_cast<KeyCode>(borrowed.lentKeycodes[slot / 2]), slot % 2 == 1});
    }
    return position;
}

// Caps Lock would turn small letters into capitals, and clients apply it in
// their own ways to keys that have no capital level: it is switched off for
// the typing and on again afterwards.
static bool firstLayoutIsActive(Display* display) {
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return true;
    return state.group == 0;
}

static bool capsLockIsOn(Display* display) {
    Window root = None;
    Window child = None;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int state = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY, &state);
    return (state & LockMask) != 0;
}

static void warnUnansweredPingOnce() {
    static bool warned = false;
    if (warned) return;
    warned = true;
    std::cout << std::flush;
    std::cerr << unansweredPingLine << std::flush;
}

// False when the typing failed; stopped tells whether mayGoOn or a stalled
// client cut it short, or the server refused a batch (the rest would make a
// garbled text, so typing stops there). A character that no key can give is
// left out, not a refusal.
static bool typeCodePoints(Display* display, const std::u32string& text, const TypingGuard* mayGoOn,
                           bool& stopped) {
    KeyboardMap map;
    TypingKeys keys;
    bool shifted = false;
    if (!ReadKeyboardMap(display, map) || !FindKey(map, XK_Shift_L, true, keys.shift, shifted) ||
        !FindKey(map, XK_End, false, keys.end, shifted)) {
        stopped = true;
        return false;
    }
    KeyboardLoan loan;
    // Without a block to lend, only the characters of the keymap itself can be typed.
    ChooseBorrowedKeys(map, loan.keys);
    const BorrowedKeys& borrowed = loan.keys;
    const bool firstLayout = firstLayoutIsActive(display);
    KeyCode capsLockKey = 0;
    if (!capsLockIsOn(display) || !FindKey(map, XK_Caps_Lock, true, capsLockKey, shifted)) capsLockKey = 0;
    // The keys and Caps Lock come back on every way out.
    KeyboardLoanGuard givesBack(display, loan);
    bool queuedAround = BeginKeyboardLoan(display, loan, capsLockKey);
    std::vector<Window> targets;
    bool targetsFound = false;
    bool typedSincePing = false;
    bool done = true;
    // False when the client has stopped answering: the typing stops, and
    // the reply is held back.
    auto roundTrip = [&] {
        if (!targetsFound) {
            targets = FindPingTargets(display);
            targetsFound = true;
        }
        PingRound round = PingTargets(display, targets, stalledClientLimit);
        typedSincePing = false;
        if (round.busy) {
            WarnStalledClientOnce();
            stopped = true;
            return false;
        }
        if (!round.answered) warnUnansweredPingOnce();
        return true;
    };

    std::vector<KeyStroke> strokes;
    std::vector<KeySym> bound;
    for (std::size_t position = 0; position < text.size() && !(loan.held && EndingSignalPending());) {
        std::size_t next = planBatch(text, position, map, firstLayout, borrowed, strokes, bound);
        if (next == position) {
            // A character the keymap lacks, and no key to lend it.
            done = false;
            ++position;
            continue;
        }
        if (mayGoOn != nullptr && !(*mayGoOn)()) {
            stopped = true;
            break;
        }
        position = next;
        bool batchDone = true;
        if (!bound.empty()) {
            // No key is rebound before the client has read the keys of the batch before.
            if (typedSincePing && !roundTrip()) break;
            batchDone = BindBorrowedKeys(display, loan, bound);
            if (!roundTrip()) break;
        }
        if (batchDone && !strokes.empty()) {
            bool queued = true;
            for (KeyStroke stroke : strokes) pressStroke(display, keys, stroke, queued);
            // The text goes in at the caret, so one End per batch keeps it at the end.
            pressStroke(display, keys, KeyStroke{keys.end, false}, queued);
            batchDone = SyncWithoutError(display) && queued;
            typedSincePing = true;
        }
        if (!batchDone) {
            done = false;
            stopped = true;
            break;
        }
    }
    if (borrowed.lent && typedSincePing) roundTrip();  // a stalled client stops the reply here too
    done = EndKeyboardLoan(display, loan) && done;
    return done && queuedAround;
}

bool TypeUnicodeText(const WideString& text, const TypingGuard* mayGoOn) {
    if (text.empty()) return true;
    Display* display = SharedDisplay();
    bool stopped = display == nullptr;
    bool done = display != nullptr && typeCodePoints(display, CodePointsOf(text), mayGoOn, stopped);
    ReportInput(done, nullptr, keyboardFailureLine);
    return !stopped;
}
