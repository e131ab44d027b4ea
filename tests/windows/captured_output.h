#pragma once
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

// Runs action and returns what it wrote to std::cout, which it keeps off the console.
inline std::string CaptureStandardOutput(const std::function<void()>& action) {
    std::ostringstream captured;
    std::streambuf* console = std::cout.rdbuf(captured.rdbuf());
    action();
    std::cout.rdbuf(console);
    return captured.str();
}
