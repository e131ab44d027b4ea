/*
 * Reports a finished command and turns its exit code into a result, flushing so the text appears
 * at once.
 */
#include "command_report.h"

#include <iostream>

bool reportCommandOutput(const char* lastPiece, int code) {
    std::cout << "[INFO]控制台响应信息：" << lastPiece << "\n"
              << "[INFO]控制台响应代码：" << code << "\n\n"
              << std::flush;
    if (code != 0) {
        std::cout << "[ERROR]控制台响应代码错误\n\n" << std::flush;
        return false;
    }
    return true;
}
