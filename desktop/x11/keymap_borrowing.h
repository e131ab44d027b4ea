#pragma once
// Keycodes lent to the characters that the keymap lacks, and given back
// unchanged, together with Caps Lock, which the typing switches off. SIGINT,
// SIGTERM and SIGHUP wait while either is changed; for the endings that cannot
// wait (SIGKILL, SIGQUIT, a crash) the keymap guardian gives both back.
//
// The lent keys lie in contiguous blocks of at most 64 keycodes, each of which
// one XChangeKeyboardMapping call rewrites. Keycodes that have no keysym at
// all are preferred: where the keymap has enough of them (in up to four
// blocks), only they are lent, so that even an ending that nothing repairs
// leaves every real key as it was. Otherwise one block is lent whole but for
// the keys that a browser or a desktop acts on by the key itself, whatever its
// keysym (Reload, Paste, Back, power, volume, brightness and the like): a
// character bound to them would be lost or set something off.
#include <X11/Xlib.h>
#include <signal.h>

#include <vector>

#include "keyboard_map.h"
#include "keymap_guardian.h"

struct BorrowedKeys {
    std::vector<KeysymBlock> original;  // the blocks with their own keysyms
    std::vector<KeysymBlock> bound;     // the blocks as the server has them while lent
    std::vector<int> lentKeycodes;      // the keys that take characters, keysym-less first
    int width = 0;                      // map.symsPerKeycode
    bool lent = false;
};

// Everything the typing changes on the keyboard, given back together.
struct KeyboardLoan {
    BorrowedKeys keys;
    KeyCode capsLockKey = 0;  // the Caps Lock key while Caps Lock is switched off
    bool held = false;        // the ending signals wait
    sigset_t savedSignalMask;
};

// The blocks with the most keys to lend. A block holds only keys that are no
// modifier, carry no printable ASCII character nor any key the program presses
// (Return, End, Control, Shift, Tab), and no more than four keysyms (so that
// they come back exactly as they were). False when there is no key to lend.
bool ChooseBorrowedKeys(const KeyboardMap& map, BorrowedKeys& keys);
// Starts the loan: with capsLockKey (Caps Lock is on), holds back the signals
// and switches Caps Lock off.
bool BeginKeyboardLoan(Display* display, KeyboardLoan& loan, KeyCode capsLockKey);
// Binds keysyms, two per lent key (first and second level), one request for
// each block that changes; the first call holds back the signals.
bool BindBorrowedKeys(Display* display, KeyboardLoan& loan, const std::vector<KeySym>& keysyms);
// Whether SIGINT, SIGTERM or SIGHUP waits to end the program: typing stops
// early then, so that the keyboard comes back and the program ends promptly.
bool EndingSignalPending();
// Gives the blocks their original keysyms back, switches Caps Lock on again and
// lets the signals through. Does nothing the second time.
bool EndKeyboardLoan(Display* display, KeyboardLoan& loan);

// Ends the loan on every path out of the typing.
class KeyboardLoanGuard {
public:
    KeyboardLoanGuard(Display* display, KeyboardLoan& loan) : display_(display), loan_(loan) {}
    ~KeyboardLoanGuard() { EndKeyboardLoan(display_, loan_); }
    KeyboardLoanGuard(const KeyboardLoanGuard&) = delete;
    KeyboardLoanGuard& operator=(const KeyboardLoanGuard&) = delete;

private:
    Display* display_;
    KeyboardLoan& loan_;
};
