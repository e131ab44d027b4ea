#pragma once
#include <cstdint>

// Switches the console to code page 65001 ("chcp 65001").
void SwitchConsoleToUtf8();
// Turns off the console's QuickEdit mode, keeping its other input modes: with
// it, a click into the console starts a selection that blocks the program's
// next console write until a key is pressed. Nothing where there is none.
void DisableQuickEditMode();
// Flushes both standard streams, then waits for one key press ("pause").
void WaitForKey();
// Blocks the thread for the given number of milliseconds (the platform Sleep).
void WaitMilliseconds(std::uint32_t milliseconds);
// Milliseconds on a clock that only moves forward (the platform tick count),
// for how long something has lasted.
std::uint64_t GetTickMilliseconds();
