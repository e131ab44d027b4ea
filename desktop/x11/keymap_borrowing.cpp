/*
 * Lends keys of the keyboard to other keysyms by rewriting the server's mapping, and puts the
 * mapping back afterwards. ChooseBorrowedKeys picks blocks of keycodes and saves their original
 * keysyms, BindBorrowedKeys writes one batch after another onto the lent keys, and EndKeyboardLoan
 * restores them. Caps Lock can be toggled under the same loan. Before the server's state changes,
 * the ending signals are blocked in the calling thread and the guardian is told what to give back.
 */
#include "keymap_borrowing.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <pthread.h>

#include <algorithm>
#include <string_view>

#include "keymap_guardian.h"
#include "x_connection.h"

// Limits the length of one block, and so the size of a single change request.
static constexpr int mostBlockKeys = 64;
// Keysym columns beyond these four would not come back through the core
// protocol exactly as the keyboard extension had them.
static constexpr int mostKeysymsOfBlockKey = 4;
// Keycodes without keysyms that are enough to lend on their own: 16
// characters a batch, in at most mostEmptyBlocks requests.
static constexpr int enoughEmptyKeys = 8;
static constexpr int mostEmptyBlocks = 4;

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

// Simulated key presses find their keycode by keysym, so a key that carries one of these must not
// lose it.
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

// Tells whether a key may lie inside a block at all, even if it is only written back unchanged.
// Printable ASCII in any column rules it out, as typing still needs that key.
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
    // Other keys are judged by name: XF86AudioPlay matches the prefix "XF86Audio".
    const char* name = XKeysymToString(keysym);
    if (name == nullptr) return false;
    std::string_view keysymName(name);
    return std::any_of(std::begin(actionKeyPrefixes), std::end(actionKeyPrefixes),
                       [&](std::string_view prefix) { return keysymName.starts_with(prefix); });
}

// Asked in addition to mayRewrite: a key that passes only mayRewrite can be spanned by a block but
// takes no characters. One acting keysym in any column is enough to refuse it.
static bool mayLend(const KeyboardMap& map, int keycode) {
    for (int column = 0; column < map.symsPerKeycode; ++column) {
        KeySym keysym = KeysymAt(map, keycode, column);
        if (keysym != NoSymbol && actsByItself(keysym)) return false;
    }
    return true;
}

static bool hasNoKeysym(const KeyboardMap& map, int keycode) {
    for (int column = 0; column < map.symsPerKeycode; ++column) {
        if (KeysymAt(map, keycode, column) != NoSymbol) return false;
    }
    return true;
}

namespace {
// first and last are inclusive indexes into the vectors of ChooseBorrowedKeys, not keycodes. The
// default, with last before first, is the empty block.
struct Block {
    int first = 0;
    int last = -1;
    int keys = 0;  // keys of the block that take characters
};
}  // namespace

// The contiguous block of rewritable keys, at most mostBlockKeys long, with
// the most keys for which counts is true; it begins and ends with such keys.
static Block largestBlock(const std::vector<bool>& rewritable, const std::vector<bool>& counts) {
    Block best;
    int keyCount = static_cast<int>(rewritable.size());
    for (int first = 0; first < keyCount; ++first) {
        if (!counts[first]) continue;
        int keys = 0;
        // With rewritable 1 1 1 0 1 and counts 1 0 1 0 1, first = 0 gives the block 0 to 2 with 2
        // keys: index 1 is spanned but not counted, and index 3 ends the run.
        for (int last = first; last < keyCount && last - first < mostBlockKeys && rewritable[last]; ++last) {
            if (!counts[last]) continue;
            ++keys;
            if (keys > best.keys) best = Block{first, last, keys};
        }
    }
    return best;
}

// Up to mostEmptyBlocks separate blocks with the most keycodes without keysyms.
static std::vector<Block> emptyBlocks(std::vector<bool> rewritable, const std::vector<bool>& empty, int& keys) {
    std::vector<Block> blocks;
    keys = 0;
    while (static_cast<int>(blocks.size()) < mostEmptyBlocks) {
        Block block = largestBlock(rewritable, empty);
        if (block.keys == 0) break;
        blocks.push_back(block);
        keys += block.keys;
        // Only the by-value copy changes. The block's keys still count in empty, but no later run
        // can begin on them or cross them, so the blocks never overlap.
        std::fill(rewritable.begin() + block.first, rewritable.begin() + block.last + 1, false);
    }
    return blocks;
}

// With 8 or more empty keys, only empty ones are lent, from up to four blocks; with 7, a single
// block is chosen that may include keys with keysyms. False means that no key can be lent, and
// keys is then left as it was.
bool ChooseBorrowedKeys(const KeyboardMap& map, BorrowedKeys& keys) {
    int firstCode = std::max(map.minKeycode, 9);  // keycode 8 is no key on X servers
    std::vector<bool> rewritable;
    std::vector<bool> lendable;
    std::vector<bool> empty;
    for (int keycode = firstCode; keycode <= map.maxKeycode; ++keycode) {
        bool rewrite = mayRewrite(map, keycode);
        rewritable.push_back(rewrite);
        lendable.push_back(rewrite && mayLend(map, keycode));
        empty.push_back(rewrite && hasNoKeysym(map, keycode));
    }
    int emptyKeys = 0;
    std::vector<Block> blocks = emptyBlocks(rewritable, empty, emptyKeys);
    const std::vector<bool>* lent = &empty;
    if (emptyKeys < enoughEmptyKeys) {
        blocks = {largestBlock(rewritable, lendable)};
        lent = &lendable;
    }
    // front() exists either way: enough empty keys mean at least one block, and the fallback
    // stores one even when it found nothing.
    if (blocks.front().keys == 0) return false;
    keys = BorrowedKeys();
    keys.width = map.symsPerKeycode;
    for (const Block& block : blocks) {
        // The keys that are merely spanned are saved too, because a change request rewrites each
        // keycode from the first to the last of its block.
        KeysymBlock original{firstCode + block.first, block.last - block.first + 1, {}};
        for (int i = block.first; i <= block.last; ++i) {
            if ((*lent)[i]) keys.lentKeycodes.push_back(firstCode + i);
            for (int column = 0; column < map.symsPerKeycode; ++column) {
                original.keysyms.push_back(KeysymAt(map, firstCode + i, column));
            }
        }
        keys.original.push_back(std::move(original));
    }
    // Where real keys are lent too, the empty ones take the first characters.
    std::stable_partition(keys.lentKeycodes.begin(), keys.lentKeycodes.end(),
                          [&](int keycode) { return hasNoKeysym(map, keycode); });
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

static void holdBackSignals(KeyboardLoan& loan) {
    // A second call would save a mask in which the signals are already blocked, and
    // EndKeyboardLoan would then leave them blocked.
    if (loan.held) return;
    sigset_t endings = endingSignals();
    pthread_sigmask(SIG_BLOCK, &endings, &loan.savedSignalMask);
    loan.held = true;
}

// A blocked signal stays pending, so this can be polled during a loan to stop early. Asking does
// not consume the signal; it takes effect once the mask is restored.
bool EndingSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
           sigismember(&pending, SIGHUP) == 1;
}

// What the guardian gives back should the program end now.
static void tellGuardian(const KeyboardLoan& loan) {
    // Built from the loan's current state, so callers set lent or capsLockKey before they call. If
    // both are in effect, the message carries both.
    KeyboardRestore restore;
    if (loan.keys.lent) {
        restore.width = loan.keys.width;
        restore.blocks = loan.keys.original;
    }
    restore.capsLockWasOn = loan.capsLockKey != 0;
    TellGuardianLent(restore);
}

// Sends each block whose keysyms differ from what the server has.
static bool changeBlocks(Display* display, BorrowedKeys& keys, const std::vector<KeysymBlock>& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // bound mirrors what was last sent, index for index with blocks. Skipping an equal block
        // spares the clients a needless mapping change.
        if (blocks[i].keysyms == keys.bound[i].keysyms) continue;
        XChangeKeyboardMapping(display, blocks[i].firstKeycode, keys.width,
                               const_cast<KeySym*>(blocks[i].keysyms.data()), blocks[i].count);
        keys.bound[i] = blocks[i];
    }
    return SyncWithoutError(display);
}

// One press and release toggles the lock, so the same call serves to switch it off and, at the
// end, on again.
static bool pressCapsLock(Display* display, KeyCode capsLockKey) {
    bool queued = XTestFakeKeyEvent(display, capsLockKey, True, CurrentTime) != 0;
    // The call stands left of the &&, so the release is sent even when the press failed.
    queued = XTestFakeKeyEvent(display, capsLockKey, False, CurrentTime) != 0 && queued;
    return SyncWithoutError(display) && queued;
}

// A capsLockKey of 0 means there is nothing to toggle, and no loan starts here. After a false
// return the loan is still held, so EndKeyboardLoan is needed all the same.
bool BeginKeyboardLoan(Display* display, KeyboardLoan& loan, KeyCode capsLockKey) {
    if (capsLockKey == 0) return true;
    holdBackSignals(loan);
    loan.capsLockKey = capsLockKey;
    tellGuardian(loan);
    return pressCapsLock(display, capsLockKey);
}

// Needs keys filled by ChooseBorrowedKeys. Each lent key takes two keysyms, unshifted and shifted:
// five keysyms on three keys give (1, 2), (3, 4) and (5, none). Keysyms beyond twice the number of
// lent keys are not bound, so a batch must not be longer.
bool BindBorrowedKeys(Display* display, KeyboardLoan& loan, const std::vector<KeySym>& keysyms) {
    BorrowedKeys& keys = loan.keys;
    if (!keys.lent) {
        holdBackSignals(loan);
        keys.lent = true;
        keys.bound = keys.original;
        tellGuardian(loan);
    }
    std::vector<KeysymBlock> blocks = keys.original;
    std::size_t next = 0;
    for (int keycode : keys.lentKeycodes) {
        for (KeysymBlock& block : blocks) {
            if (keycode < block.firstKeycode || keycode >= block.firstKeycode + block.count) continue;
            auto row = block.keysyms.begin() + static_cast<std::ptrdiff_t>((keycode - block.firstKeycode) * keys.width);
            // Clears all columns, so neither the original keysyms nor the previous batch shows
            // through; lent keys past the end of keysyms stay blank.
            std::fill(row, row + keys.width, NoSymbol);
            for (std::size_t level = 0; level < 2; ++level) {
                if (next + level < keysyms.size()) row[static_cast<std::ptrdiff_t>(level)] = keysyms[next + level];
            }
        }
        next += 2;
    }
    return changeBlocks(display, keys, blocks);
}

// Does nothing without a held loan, so a repeated call is harmless. A failed step does not stop
// the later ones; it only makes the result false.
bool EndKeyboardLoan(Display* display, KeyboardLoan& loan) {
    if (!loan.held) return true;
    bool restored = true;
    BorrowedKeys& keys = loan.keys;
    if (keys.lent) {
        restored = changeBlocks(display, keys, keys.original);
        keys.lent = false;
    }
    if (loan.capsLockKey != 0) {
        restored = pressCapsLock(display, loan.capsLockKey) && restored;
        loan.capsLockKey = 0;
    }
    // The guardian is released only after the restoring requests were made, so that an earlier end
    // of the program still leaves it with the data.
    TellGuardianGivenBack();
    loan.held = false;
    // Comes last because a pending signal may end the program as soon as the old mask is back.
    pthread_sigmask(SIG_SETMASK, &loan.savedSignalMask, nullptr);
    return restored;
}
