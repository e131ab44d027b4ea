#include "input_report.h"

#include <iostream>

void ReportInput(bool done, const char* successLine, const char* failureLine) {
    if (done) {
        if (successLine != nullptr) std::cout << successLine << std::flush;
        return;
    }
    std::cout << std::flush;
    std::cerr << failureLine << std::flush;
}
