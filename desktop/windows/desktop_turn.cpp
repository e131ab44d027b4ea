// The turn is a named mutex in the session's namespace, which is what one
// desktop, one clipboard and one keyboard are shared by.
#include "desktop/desktop_turn.h"

#include "platform.h"

static const LPCWSTR turnName = WIDE("Local\\Tessuvo.DesktopTurn");

bool JoinDesktop() {
    // Left open until the process ends: another instance's CreateMutexW then
    // finds the name in use.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, turnName);
    return mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

DesktopTurn TakeDesktopTurn(std::uint32_t limitMilliseconds) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, turnName);
    // Without the mutex there is no turn to share: the instance acts alone.
    if (mutex == nullptr) return DesktopTurn{TurnResult::taken, false, 0};
    bool waited = false;
    DWORD result = WaitForSingleObject(mutex, 0);
    if (result == WAIT_TIMEOUT) {
        waited = true;
        result = WaitForSingleObject(mutex, limitMilliseconds);
    }
    // Abandoned: its holder ended in the middle of a pass, and the turn is free.
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
        return DesktopTurn{TurnResult::taken, waited, reinterpret_cast<std::uintptr_t>(mutex)};
    }
    CloseHandle(mutex);
    if (result == WAIT_TIMEOUT) return DesktopTurn{TurnResult::busy, true, 0};
    return DesktopTurn{TurnResult::taken, waited, 0};
}

void GiveBackDesktopTurn(DesktopTurn& turn) {
    if (turn.held == 0) return;
    HANDLE mutex = reinterpret_cast<HANDLE>(turn.held);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    turn.held = 0;
}
