// Runs a command line through the command interpreter and reports its last
// output piece and exit status.
#include <iostream>

#include "platform.h"
#include "desktop/shell.h"

// Exit code reported when the command interpreter could not be started.
static constexpr int pipeFailureCode = -1;

bool readCommandOutput(const std::string& command) {
    std::string message;
    std::string commandLine = command + " 2>&1";
    int code = pipeFailureCode;
    std::FILE* pipe = _popen(commandLine.c_str(), "r");
    if (pipe == nullptr) {
        message = "错误：无法执行命令";
    } else {
        char buffer[128];
        while (std::fgets(buffer, static_cast<int>(sizeof buffer), pipe) != nullptr) message = buffer;
        code = _pclose(pipe);
    }
    std::cout << "[INFO]控制台响应信息：" << message << "\n"
              << "[INFO]控制台响应代码：" << code << "\n\n"
              << std::flush;
    if (code != 0) {
        std::cout << "[ERROR]控制台响应代码错误\n\n" << std::flush;
        return false;
    }
    return true;
}
