#pragma once
#include <cstdint>

#include "desktop/desktop_turn.h"

// Another instance may hold the turn through a whole reply, a stalled
// client's wait included; longer means it is stuck.
constexpr std::uint32_t turnWaitLimitMilliseconds = 10000;

// The desktop turn, held from its taking (waited for up to the limit) to the
// end of the scope and given back on every path out of it.
class HeldDesktopTurn {
public:
    HeldDesktopTurn() : turn_(TakeDesktopTurn(turnWaitLimitMilliseconds)) {}
    ~HeldDesktopTurn() { GiveBackDesktopTurn(turn_); }
    HeldDesktopTurn(const HeldDesktopTurn&) = delete;
    HeldDesktopTurn& operator=(const HeldDesktopTurn&) = delete;

    bool taken() const { return turn_.result == TurnResult::taken; }
    bool waited() const { return turn_.waited; }

private:
    DesktopTurn turn_;
};
