/*
 * Runs shell commands through readCommandOutput and checks its printed report, its result, the
 * platform calls behind it and what it leaves held. Both tests build the expected console text
 * with report() and call SimReset first in every round, so the call log holds one command only.
 * The second test makes one platform call fail per round.
 */
#include <string>

#include "desktop_test_support.h"

static std::string report(const std::string& message, int code) {
    std::string text = "[INFO]控制台响应信息：" + message + "\n[INFO]控制台响应代码：" + std::to_string(code) + "\n\n";
    if (code != 0) text += "[ERROR]控制台响应代码错误\n\n";
    return text;
}

TEST_F(DesktopTest, ShellRunnerReportsLastPieceAndExitCode) {
    struct Case {
        const char* command;
        std::string message;
        int code;
    };
    // A piece holds at most 127 bytes and ends early at a line break. Width 200 plus the break
    // makes 201 bytes, so the last piece has 201 - 127 = 74: 72 spaces, x and the break.
    const Case cases[] = {
        {"printf 'one\\ntwo\\n'", "two\n", 0},
        {"true", "", 0},
        {"printf 'first\\nlast'", "last", 0},
        {"printf '%127s\\n' x", "\n", 0},  // 127 bytes, then the line break alone
        {"printf '%200s\\n' x", std::string(72, ' ') + "x\n", 0},
        {"printf 'ab\\000cd\\n'", "ab", 0},
        {"sh -c 'echo only-on-stderr >&2'", "only-on-stderr\n", 0},
        {"echo bad; exit 3", "bad\n", 3},
        {"exit 1", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SimReset();
        bool result = true;
        EXPECT_EQ(captureStdout([&] { result = readCommandOutput(c.command); }), report(c.message, c.code));
        EXPECT_EQ(result, c.code == 0);
        // The command line is freed before the output is read.
        ASSERT_EQ(SimCallNames(), names({"malloc", "_popen", "free", "_pclose"}));
        // 2>&1 joins the error output to the pipe; without it the only-on-stderr case would report
        // an empty message.
        EXPECT_EQ(Sim().calls[1].arguments, std::string(c.command) + " 2>&1,r");
        EXPECT_EQ(SimLeakReport(), "");
    }
}

TEST_F(DesktopTest, ShellRunnerReportsACommandThatCannotStart) {
    struct Case {
        const char* failing;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"_popen", names({"malloc", "_popen", "free"})},  // nothing to close
        {"malloc", names({"malloc"})},                     // no memory for the command line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        SimReset();
        Sim().failing.insert(c.failing);
        // Starts as true so that the check below passes only if the call itself returned false.
        bool result = true;
        EXPECT_EQ(captureStdout([&] { result = readCommandOutput("echo hi"); }), report("错误：无法执行命令", -1));
        EXPECT_FALSE(result);
        EXPECT_EQ(SimCallNames(), c.calls);
        EXPECT_EQ(SimLeakReport(), "");
    }
}
