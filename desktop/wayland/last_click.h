#pragma once
// When the program last released the mouse button, for a pause that lets a
// client settle after a click before a key follows it.
#include <chrono>

std::chrono::steady_clock::time_point LastClickTime();
