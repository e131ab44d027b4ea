// Runs a command line through /bin/sh and reports its last output piece and
// exit status.
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "desktop/command_report.h"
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
    const std::string commandLine = command + " 2>&1";
    // The last piece stays in a fixed array: nothing is allocated while the
    // pipe is open, so nothing can fail with it held.
    char lastPiece[128] = "";
    const char* message = "错误：无法执行命令";
    int code = pipeFailureCode;
    if (std::FILE* pipe = popen(commandLine.c_str(), "r")) {
        char buffer[sizeof lastPiece];
        while (std::fgets(buffer, static_cast<int>(sizeof buffer), pipe) != nullptr) {
            std::strcpy(lastPiece, buffer);
        }
        code = exitCodeOf(pclose(pipe));
        message = lastPiece;
    }
    return reportCommandOutput(message, code);
}
