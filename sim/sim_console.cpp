// The simulated console's input mode: standard input is a console with a
// scripted mode, or no console at all.
#include "sim_internal.h"

// The handle value of the simulated console input.
static const std::uintptr_t consoleInput = 0x30;

HANDLE GetStdHandle(DWORD which) {
    SimRecord("GetStdHandle", std::to_string(static_cast<std::int32_t>(which)));
    if (which != STD_INPUT_HANDLE) SimError("GetStdHandle of another stream");
    return reinterpret_cast<HANDLE>(consoleInput);
}

BOOL GetConsoleMode(HANDLE console, DWORD* mode) {
    SimRecord("GetConsoleMode", SimHandleText(console));
    if (reinterpret_cast<std::uintptr_t>(console) != consoleInput || !Sim().consoleInputMode) {
        Sim().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    *mode = *Sim().consoleInputMode;
    return TRUE;
}

BOOL SetConsoleMode(HANDLE console, DWORD mode) {
    SimRecord("SetConsoleMode", SimHandleText(console) + "," + std::to_string(mode));
    if (reinterpret_cast<std::uintptr_t>(console) != consoleInput || !Sim().consoleInputMode) {
        Sim().lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (SimFails("SetConsoleMode")) {
        Sim().lastError = ERROR_ACCESS_DENIED;
        return FALSE;
    }
    // Without the extended-flags bit the quick-edit and insert bits are not
    // taken: they stay as they were.
    constexpr DWORD extended = ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE;
    if ((mode & ENABLE_EXTENDED_FLAGS) == 0) mode = (mode & ~extended) | (*Sim().consoleInputMode & extended);
    Sim().consoleInputMode = mode & ~ENABLE_EXTENDED_FLAGS;
    return TRUE;
}
