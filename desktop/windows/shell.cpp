// Runs a command line through the command interpreter and reports its last
// output piece and exit status.
#include <cstring>

#include "desktop/command_report.h"
#include "desktop/shell.h"
#include "platform.h"

// Exit code reported when the command interpreter could not be started.
static constexpr int pipeFailureCode = -1;

// The command line, or nullptr when there is no memory for it.
static char* formCommandLine(const std::string& command) {
    static const char redirect[] = " 2>&1";
    auto* line = static_cast<char*>(AllocateBuffer(command.size() + sizeof redirect));
    if (line == nullptr) return nullptr;
    std::memcpy(line, command.data(), command.size());
    std::memcpy(line + command.size(), redirect, sizeof redirect);
    return line;
}

bool readCommandOutput(const std::string& command) {
    // The last piece stays in a fixed array: nothing is allocated while the
    // pipe is open, so nothing can fail with it held.
    char lastPiece[128] = "";
    const char* message = "错误：无法执行命令";
    int code = pipeFailureCode;
    if (char* commandLine = formCommandLine(command)) {
        std::FILE* pipe = _popen(commandLine, "r");
        FreeBuffer(commandLine);
        if (pipe != nullptr) {
            char buffer[sizeof lastPiece];
            while (std::fgets(buffer, static_cast<int>(sizeof buffer), pipe) != nullptr) {
                std::strcpy(lastPiece, buffer);
            }
            code = _pclose(pipe);
            message = lastPiece;
        }
    }
    return reportCommandOutput(message, code);
}
