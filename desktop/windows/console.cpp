// The console operations the driver needs, so it includes no platform header.
#include <iostream>

#include "desktop/console.h"
#include "platform.h"

void SwitchConsoleToUtf8() {
    std::cout << std::flush;
    std::cerr << std::flush;
    RunSystemCommand("chcp 65001");
}

void DisableQuickEditMode() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    // Standard input is no console (a pipe, a file), or has no QuickEdit.
    if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return;
    if ((mode & ENABLE_QUICK_EDIT_MODE) == 0) return;
    // The extended-flags bit makes the console take the QuickEdit bit at all.
    SetConsoleMode(input, (mode & ~ENABLE_QUICK_EDIT_MODE) | ENABLE_EXTENDED_FLAGS);
}

void WaitForKey() {
    std::cout << std::flush;
    std::cerr << std::flush;
    RunSystemCommand("pause");
}

void WaitMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

std::uint64_t GetTickMilliseconds() { return GetTickCount64(); }
