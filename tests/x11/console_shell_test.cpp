// The console's key wait and the shell command runner.
#include <gtest/gtest.h>

#include "desktop/shell.h"
#include "x11_test_support.h"

TEST(KeyWaitTest, TakesOneByteFromAPipe) {
    EXPECT_EQ(CommandOutput("printf 'ab\\n' | " X11_HELPER " wait-key"), "请按任意键继续. . .\nrest b\n");
    EXPECT_EQ(CommandOutput("printf '' | " X11_HELPER " wait-key"), "请按任意键继续. . .\nrest ");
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

TEST_P(ShellTest, ReportsTheLastPieceAndTheExitCode) {
    const ShellCase& shell = GetParam();
    CapturedOutput output;
    bool result = readCommandOutput(shell.command);
    output.finish();
    EXPECT_EQ(result, shell.result);
    EXPECT_EQ(output.out, shell.output);
    EXPECT_EQ(output.err, "");
}

static const std::string line127(127, 'x');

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
