// Runs a command line through /bin/sh and reports its last output piece and
// exit status.
#include <sys/wait.h>

#include <cstdio>
#include <iostream>

#include "desktop/shell.h"

// Exit code reported when the shell could not be started.
static constexpr int pipeFailureCode = -1;

// The shell's status as an exit code: its own code, or 128 + the signal that
// ended it, as shells report a killed command.
static int exitCodeOf(int status) {
    if (status == -1) return pipeFailureCode;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return pipeFailureCode;
}

bool readCommandOutput(const std::string& command) {
    std::string message;
    std::string commandLine = command + " 2>&1";
    int code = pipeFailureCode;
    std::FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr) {
        message = "错误：无法执行命令";
    } else {
        char buffer[128];
        while (std::fgets(buffer, static_cast<int>(sizeof buffer), pipe) != nullptr) message = buffer;
        code = exitCodeOf(pclose(pipe));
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
