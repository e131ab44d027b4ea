// The console's key wait and the shell command runner.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "desktop/shell.h"
#include "x11_test_support.h"

// Of "ab\n" the wait consumes only "a", so "b\n" is left for the next reader; input that ends at
// once also ends the wait.
TEST(KeyWaitTest, TakesOneByteFromAPipe) {
    EXPECT_EQ(CommandOutput("printf 'ab\\n' | " X11_HELPER " wait-key"), "请按任意键继续. . .\nrest b\n");
    EXPECT_EQ(CommandOutput("printf '' | " X11_HELPER " wait-key"), "请按任意键继续. . .\nrest ");
}

// On a terminal one key is enough, without Enter.
TEST(KeyWaitTest, ReturnsAfterOneKeyOnATerminal) {
    int terminal = -1;
    pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execl(X11_HELPER, X11_HELPER, "wait-key-once", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    std::string output;
    // Appends to the shared output until the wanted text appears, so text read by an earlier call
    // counts too. Polling in 50 ms slices lets the deadline be checked while the terminal is
    // quiet; a read of zero or an error, as when the child has closed its side, ends it early.
    auto readFor = [&](std::chrono::milliseconds limit, const std::string& until) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (output.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{terminal, POLLIN, 0};
            if (poll(&readable, 1, 50) <= 0) continue;
            char buffer[256];
            ssize_t count = read(terminal, buffer, sizeof buffer);
            if (count <= 0) break;
            output.append(buffer, static_cast<std::size_t>(count));
        }
    };
    // The key is sent only after the prompt has arrived, so it reaches a program that is already
    // running.
    readFor(std::chrono::seconds(5), "继续. . .");
    ASSERT_EQ(write(terminal, "x", 1), 1);
    readFor(std::chrono::seconds(5), "done");
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);
    // The terminal turns "\n" into "\r\n". As "done" must follow directly, an echoed "x" would
    // fail the match.
    EXPECT_NE(output.find("请按任意键继续. . .\r\ndone"), std::string::npos) << output;
}

namespace {
struct ShellCase {
    const char* name;
    std::string command;
    std::string output;
    bool result;
};

class ShellTest : public ::testing::TestWithParam<ShellCase> {};
}  // namespace

// The expected text holds only the final piece of the output, and a nonzero exit code makes the
// result false and adds the error line.
TEST_P(ShellTest, ReportsTheLastPieceAndTheExitCode) {
    const ShellCase& shell = GetParam();
    CapturedOutput output;
    bool result = readCommandOutput(shell.command);
    output.finish();
    EXPECT_EQ(result, shell.result);
    EXPECT_EQ(output.out, shell.output);
    EXPECT_EQ(output.err, "");
}

// With 127 characters before it, the line break comes as a piece of its own, so the message
// expected for "exactly127" is just "\n".
static const std::string line127(127, 'x');

// In "killed" the shell kills itself with signal 9, reported as 128 + 9 = 137. "standardError"
// expects "oops" within the reported message, not on the test's own standard error.
INSTANTIATE_TEST_SUITE_P(
    Commands, ShellTest,
    ::testing::Values(
        ShellCase{"lastLine", "printf 'one\\ntwo\\n'", "[INFO]控制台响应信息：two\n\n[INFO]控制台响应代码：0\n\n", true},
        ShellCase{"noOutput", "true", "[INFO]控制台响应信息：\n[INFO]控制台响应代码：0\n\n", true},
        ShellCase{"noLineBreak", "printf 'end'", "[INFO]控制台响应信息：end\n[INFO]控制台响应代码：0\n\n", true},
        ShellCase{"exactly127", "printf '" + line127 + "\\n'", "[INFO]控制台响应信息：\n\n[INFO]控制台响应代码：0\n\n",
                  true},
        ShellCase{"standardError", "sh -c 'echo oops >&2; exit 3'",
                  "[INFO]控制台响应信息：oops\n\n[INFO]控制台响应代码：3\n\n[ERROR]控制台响应代码错误\n\n", false},
        ShellCase{"killed", "kill -9 $$",
                  "[INFO]控制台响应信息：\n[INFO]控制台响应代码：137\n\n[ERROR]控制台响应代码错误\n\n", false}),
    [](const ::testing::TestParamInfo<ShellCase>& info) { return std::string(info.param.name); });
