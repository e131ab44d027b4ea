#pragma once
#include <iostream>

// Prints warning on standard error unless warned says it has been printed
// while the trouble lasts; whoever sees the trouble end clears warned.
inline void WarnOnce(bool& warned, const char* warning) {
    if (warned) return;
    std::cout << std::flush;
    std::cerr << warning << std::flush;
    warned = true;
}
