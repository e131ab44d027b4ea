#pragma once
#include <cstdint>

// Switches the console to code page 65001 ("chcp 65001").
void SwitchConsoleToUtf8();
// Flushes both standard streams, then waits for one key press ("pause").
void WaitForKey();
// Blocks the thread for the given number of milliseconds (the platform Sleep).
void WaitMilliseconds(std::uint32_t milliseconds);
