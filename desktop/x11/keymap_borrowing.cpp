#include "keymap_borrowing.h"

#include <X11/keysym.h>
#include <pthread.h>

#include <algorithm>
#include <string_view>

#include "x_connection.h"

static constexpr int mostBlockKeys = 64;
// Keysym columns beyond these four would not come back through the core
// protocol exactly as the keyboard extension had them.
static constexpr int mostKeysymsOfBlockKey = 4;

// Keys that desktops grab (power, screen, radios, volume, programs) and keys
// that browsers act on by the key itself (navigation, reload, editing).
static constexpr std::string_view actionKeyPrefixes[] = {
    "XF86Power",     "XF86Sleep",         "XF86Suspend",       "XF86Hibernate",    "XF86WakeUp",
    "XF86ScreenSaver", "XF86LogOff",      "XF86Switch_VT",     "XF86Next_VMode",   "XF86Prev_VMode",
    "XF86Ungrab",    "XF86ClearGrab",     "XF86Display",       "XF86Touchpad",     "XF86WLAN",
    "XF86WWAN",      "XF86Bluetooth",     "XF86RFKill",        "XF86UWB",          "XF86MonBrightness",
    "XF86KbdBrightness", "XF86KbdLight",  "XF86Brightness",    "XF86Battery",      "XF86RotateWindows",
    "XF86Eject",     "XF86Audio",         "XF86Calculator",    "XF86Explorer",     "XF86MyComputer",
    "XF86WWW",       "XF86Mail",          "XF86Terminal",      "XF86Tools",        "XF86Search",
    "XF86HomePage",  "XF86Back",          "XF86Forward",       "XF86Reload",       "XF86Refresh",
    "XF86Stop",      "XF86Favorites",     "XF86Copy",          "XF86Cut",          "XF86Paste",
    "XF86Open",      "XF86Close",         "XF86New",           "XF86Save",         "XF86Scroll",
    "XF86Zoom",
};

static bool isPressedByProgram(KeySym keysym) {
    switch (keysym) {
        case XK_Return:
        case XK_KP_Enter:
        case XK_End:
        case XK_KP_End:
        case XK_Control_L:
        case XK_Control_R:
        case XK_Shift_L:
        case XK_Shift_R:
        case XK_Tab:
            return true;
        default:
            return false;
    }
}

static bool mayRewrite(const KeyboardMap& map, int keycode) {
    if (IsModifierKeycode(map, keycode)) return false;
    for (int column = 0; column < map.symsPerKeycode; ++column) {
        KeySym keysym = KeysymAt(map, keycode, column);
        if (keysym == NoSymbol) continue;
        if (column >= mostKeysymsOfBlockKey) return false;
        if ((keysym >= 0x20 && keysym <= 0x7E) || isPressedByProgram(keysym)) return false;
    }
    return true;
}

static bool actsByItself(KeySym keysym) {
    // Function, navigation, editing, keypad and input method keys, all but
    // F13 to F35, which nothing uses.
    if (keysym >= 0xFF00 && keysym <= 0xFFFF) return keysym < XK_F13 || keysym > XK_F35;
    const char* name = XKeysymToString(keysym);
    if (name == nullptr) return false;
    std::string_view keysymName(name);
    return std::any_of(std::begin(actionKeyPrefixes), std::end(actionKeyPrefixes),
                       [&](std::string_view prefix) { return keysymName.starts_with(prefix); });
}

static bool mayLend(const KeyboardMap& map, int keycode) {
    for (int column = 0; column < map.symsPerKeycode; ++column) {
        KeySym keysym = KeysymAt(map, keycode, column);
        if (keysym != NoSymbol && actsByItself(keysym)) return false;
    }
    return true;
}

bool ChooseBorrowedKeys(const KeyboardMap& map, BorrowedKeys& keys) {
    int firstCode = std::max(map.minKeycode, 9);  // keycode 8 is no key on X servers
    std::vector<bool> rewritable;
    std::vector<bool> lendable;
    for (int keycode = firstCode; keycode <= map.maxKeycode; ++keycode) {
        bool rewrite = mayRewrite(map, keycode);
        rewritable.push_back(rewrite);
        lendable.push_back(rewrite && mayLend(map, keycode));
    }
    int bestFirst = 0;
    int bestLast = -1;
    int bestLent = 0;
    int keyCount = static_cast<int>(rewritable.size());
    for (int first = 0; first < keyCount; ++first) {
        int lent = 0;
        for (int last = first; last < keyCount && last - first < mostBlockKeys && rewritable[last]; ++last) {
            if (!lendable[last]) continue;
            ++lent;
            if (lent > bestLent) {
                bestLent = lent;
                bestFirst = first;
                bestLast = last;
            }
        }
    }
    if (bestLent == 0) return false;
    keys.firstKeycode = firstCode + bestFirst;
    keys.count = bestLast - bestFirst + 1;
    keys.lentKeycodes.clear();
    keys.width = map.symsPerKeycode;
    keys.original.clear();
    for (int i = bestFirst; i <= bestLast; ++i) {
        if (lendable[i]) keys.lentKeycodes.push_back(firstCode + i);
        for (int column = 0; column < map.symsPerKeycode; ++column) {
            keys.original.push_back(KeysymAt(map, firstCode + i, column));
        }
    }
    return true;
}

static sigset_t endingSignals() {
    sigset_t endings;
    sigemptyset(&endings);
    sigaddset(&endings, SIGINT);
    sigaddset(&endings, SIGTERM);
    sigaddset(&endings, SIGHUP);
    return endings;
}

static void holdBackSignals(BorrowedKeys& keys) {
    sigset_t endings = endingSignals();
    pthread_sigmask(SIG_BLOCK, &endings, &keys.savedSignalMask);
}

bool EndingSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
           sigismember(&pending, SIGHUP) == 1;
}

bool BindBorrowedKeys(Display* display, BorrowedKeys& keys, const std::vector<KeySym>& keysyms) {
    if (!keys.lent) {
        holdBackSignals(keys);
        keys.lent = true;
    }
    std::vector<KeySym> block = keys.original;
    std::size_t next = 0;
    for (int keycode : keys.lentKeycodes) {
        auto row = block.begin() + static_cast<std::ptrdiff_t>((keycode - keys.firstKeycode) * keys.width);
        std::fill(row, row + keys.width, NoSymbol);
        for (int level = 0; level < 2; ++level, ++next) {
            if (next < keysyms.size()) row[level] = keysyms[next];
        }
    }
    XChangeKeyboardMapping(display, keys.firstKeycode, keys.width, block.data(), keys.count);
    return SyncWithoutError(display);
}

bool RestoreBorrowedKeys(Display* display, BorrowedKeys& keys) {
    if (!keys.lent) return true;
    XChangeKeyboardMapping(display, keys.firstKeycode, keys.width, keys.original.data(), keys.count);
    bool restored = SyncWithoutError(display);
    keys.lent = false;
    pthread_sigmask(SIG_SETMASK, &keys.savedSignalMask, nullptr);
    return restored;
}
