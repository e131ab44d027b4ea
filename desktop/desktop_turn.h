#pragma once
// The clipboard, the pointer and the keyboard are one per desktop: every
// instance of the program on a desktop shares one turn at them, and a pass
// that uses them holds it, so that no other instance's gesture comes between
// a copy and its read or a reply's keys.
#include <cstdint>

enum class TurnResult { taken, busy };

struct DesktopTurn {
    TurnResult result = TurnResult::busy;
    // Another instance had the turn when this one asked for it.
    bool waited = false;
    // What gives the turn back; 0 when there is nothing to give back (busy,
    // or the platform could not make the turn and the instance acts alone).
    std::uintptr_t held = 0;
};

// Makes this instance known on the desktop for as long as the process lives.
// True when another instance already runs on the same desktop.
bool JoinDesktop();
// Takes the turn, waiting up to limitMilliseconds while another instance has
// it; busy when it still has it then. A turn that its holder left by ending
// counts as free.
DesktopTurn TakeDesktopTurn(std::uint32_t limitMilliseconds);
// Gives a taken turn back once the desktop is as the next instance may find
// it; nothing for a turn that was not taken.
void GiveBackDesktopTurn(DesktopTurn& turn);
