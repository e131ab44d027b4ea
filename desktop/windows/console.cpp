// The console operations the driver needs, so it includes no platform header.
#include <iostream>

#include "desktop/console.h"
#include "platform.h"

void SwitchConsoleToUtf8() {
    std::cout << std::flush;
    std::cerr << std::flush;
    RunSystemCommand("chcp 65001");
}

void WaitForKey() {
    std::cout << std::flush;
    std::cerr << std::flush;
    RunSystemCommand("pause");
}

void WaitMilliseconds(std::uint32_t milliseconds) { Sleep(milliseconds); }

std::uint64_t GetTickMilliseconds() { return GetTickCount64(); }
