#pragma once
#include <cstdint>

// Switches the console to code page 65001 ("chcp 65001").
void SwitchConsoleToUtf8();
// Flushes both standard streams, then waits for one key press ("pause").
void WaitForKey();
// Blocks the thread for the given number of milliseconds (the platform Sleep).
void WaitMilliseconds(std::uint32_t milliseconds);
// Milliseconds on a clock that only moves forward (the platform tick count),
// for how long something has lasted.
std::uint64_t GetTickMilliseconds();
