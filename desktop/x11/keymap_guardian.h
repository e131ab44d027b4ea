#pragma once
// The keymap guardian: a small process of its own, tied to the program by a
// socket, that gives the keyboard back when the program ends while keys are
// lent (SIGKILL, a crash, SIGQUIT: endings that the program cannot hold back).
// The program tells it what to give back before it changes the keyboard and
// tells it when all is back; when the socket closes in between, the guardian
// restores the keysyms and Caps Lock over its own X connection and ends.
//
// It is started from /proc/self/exe, whose start-up code recognises it before
// main (the program's own main knows nothing of it): a new image inherits no
// lock of the program's threads, which a plain fork of the program, with the
// clipboard owner thread running, would. It runs in a session of its own, so
// that Ctrl+C or Ctrl+\ in the terminal do not reach it, and as a grandchild,
// so that it never becomes a zombie of the program.
#include <X11/Xlib.h>

#include <vector>

// Consecutive keycodes and their keysyms, width for each keycode.
struct KeysymBlock {
    int firstKeycode = 0;
    int count = 0;
    std::vector<KeySym> keysyms;
};

// What to give back: blocks of keycodes with their original keysyms (none
// while only Caps Lock is changed), and whether Caps Lock was on.
struct KeyboardRestore {
    int width = 0;
    std::vector<KeysymBlock> blocks;
    bool capsLockWasOn = false;
};

// Tells the guardian (started on first use) what to give back from now on.
// False when no guardian runs: the keyboard is then given back only by the
// program itself.
bool TellGuardianLent(const KeyboardRestore& restore);
// Everything is back: nothing to give back any more.
void TellGuardianGivenBack();
// The X server is gone: the guardian ends and gives back nothing. Safe in any
// context (one send on the socket).
void TellGuardianServerLost();
