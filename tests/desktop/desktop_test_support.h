#pragma once
// Shared fixture of the desktop tests: a fresh simulated desktop per test,
// and after each test no platform resource may be left held.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "desktop/desktop.h"
#include "sim/sim_control.h"
#include "tests/support/simulated_desktop_test.h"

class DesktopTest : public SimulatedDesktopTest {};

// What action writes to standard output.
inline std::string captureStdout(const std::function<void()>& action) {
    std::ostringstream captured;
    std::streambuf* previous = std::cout.rdbuf(captured.rdbuf());
    action();
    std::cout.rdbuf(previous);
    return captured.str();
}

// What action writes to standard output and to standard error.
struct Streams {
    std::string out;
    std::string err;
};
inline Streams captureStreams(const std::function<void()>& action) {
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* previousOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* previousErr = std::cerr.rdbuf(err.rdbuf());
    action();
    std::cout.rdbuf(previousOut);
    std::cerr.rdbuf(previousErr);
    return {out.str(), err.str()};
}

inline std::vector<std::string> names(std::initializer_list<const char*> list) {
    return std::vector<std::string>(list.begin(), list.end());
}
