/*
 * Passes done through after logging; flushing standard output first keeps earlier output ahead of
 * the failure line.
 */
#include "input_report.h"

#include <iostream>

bool ReportInput(bool done, const char* successLine, const char* failureLine) {
    if (done) {
        if (successLine != nullptr) std::cout << successLine << std::flush;
        return true;
    }
    std::cout << std::flush;
    std::cerr << failureLine << std::flush;
    return false;
}
