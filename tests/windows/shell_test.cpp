#include <gtest/gtest.h>

#include <string>

#include "captured_output.h"
#include "desktop/desktop.h"

struct ShellCase {
    std::string command;
    bool result;
    std::string report;
};

// The command interpreter is cmd. Its echo keeps the space in front of the
// appended " 2>&1", and the pipe is read in text mode, so "echo hello" arrives
// as "hello \n".
TEST(ShellRunner, ReportsTheLastOutputLineAndTheExitStatusOfCmd) {
    const ShellCase cases[] = {
        {"echo hello", true, "[INFO]控制台响应信息：hello \n\n[INFO]控制台响应代码：0\n\n"},
        {"echo one& echo two", true, "[INFO]控制台响应信息：two \n\n[INFO]控制台响应代码：0\n\n"},
        {"rem", true, "[INFO]控制台响应信息：\n[INFO]控制台响应代码：0\n\n"},
        // 126 letters and the space make a 127-byte line: the first read takes
        // them, the second the line break alone.
        {"echo " + std::string(126, 'x'), true, "[INFO]控制台响应信息：\n\n[INFO]控制台响应代码：0\n\n"},
        {"exit 3", false, "[INFO]控制台响应信息：\n[INFO]控制台响应代码：3\n\n[ERROR]控制台响应代码错误\n\n"},
        {"exit -2", false, "[INFO]控制台响应信息：\n[INFO]控制台响应代码：-2\n\n[ERROR]控制台响应代码错误\n\n"},
    };
    for (const ShellCase& c : cases) {
        bool result = !c.result;
        const std::string report = CaptureStandardOutput([&] { result = readCommandOutput(c.command); });
        EXPECT_EQ(result, c.result) << c.command;
        EXPECT_EQ(report, c.report) << c.command;
    }
}

TEST(ShellRunner, StandardErrorOfTheCommandIsReportedAsOutput) {
    bool result = false;
    const std::string report = CaptureStandardOutput([&] { result = readCommandOutput("cmd /c \"echo oops>&2\""); });
    EXPECT_TRUE(result);
    // How many spaces cmd leaves behind "oops" differs between its versions.
    EXPECT_EQ(report.rfind("[INFO]控制台响应信息：oops", 0), 0u) << report;
    EXPECT_NE(report.find("\n[INFO]控制台响应代码：0\n\n"), std::string::npos) << report;
}
