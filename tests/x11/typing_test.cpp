// Typing into a plain Xlib window of the test's own: every text arrives
// exactly, and the keyboard map is the same afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "desktop/input.h"
#include "desktop/x11/unicode_typing.h"
#include "mixed_text.h"
#include "test_window.h"
#include "x11_test_support.h"

namespace {
struct TypingCase {
    const char* name;
    std::string text;
    std::string arrives;
};

class TypingTest : public ::testing::TestWithParam<TypingCase> {};
}  // namespace

TEST_P(TypingTest, ArrivesExactlyAndLeavesTheKeymapAsItWas) {
    const TypingCase& typed = GetParam();
    std::string keymapBefore = CommandOutput("xmodmap -pke");
    TestWindow window;
    ASSERT_TRUE(window.ready());
    CapturedOutput output;
    TypeUnicodeText(UTF8ToWide(typed.text), nullptr);
    output.finish();
    EXPECT_EQ(window.settledText(), typed.arrives);
    EXPECT_EQ(output.err, "");
    EXPECT_GE(window.endKeys(), typed.text.empty() ? 0 : 1);
    EXPECT_EQ(CommandOutput("xmodmap -pke"), keymapBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypingTest,
    ::testing::Values(TypingCase{"ascii", "Hello, World! ~`{}|\\\"' <> 0123456789", "Hello, World! ~`{}|\\\"' <> 0123456789"},
                      TypingCase{"chinese", "你好，世界。顶替", "你好，世界。顶替"},
                      TypingCase{"accentedCapitals", "ÀÉÎÕÜÇÑ àéîõüçñ", "ÀÉÎÕÜÇÑ àéîõüçñ"},
                      TypingCase{"emoji", "😀🎉👍🏽🚀", "😀🎉👍🏽🚀"},
                      TypingCase{"lineBreakAndTab", "a\nb\tc\r\nd", "a\nb\tc\nd"},
                      TypingCase{"empty", "", ""},
                      TypingCase{"mixed500", MixedText500(), MixedText500()}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return std::string(info.param.name); });

// Under a second layout the keys of the first give other characters: ASCII
// then goes through lent keys as well.
TEST(TypingLayoutTest, TextArrivesAsWrittenUnderASecondLayout) {
    ASSERT_EQ(std::system("setxkbmap -layout us,ru"), 0);
    TestWindow window;
    ASSERT_TRUE(window.ready());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XkbLockGroup(display, XkbUseCoreKbd, 1);
    XSync(display, False);
    const std::string text = "Hello, World! 你好 abc\nxyz";
    TypeUnicodeText(UTF8ToWide(text), nullptr);
    std::string arrived = window.settledText();
    XkbLockGroup(display, XkbUseCoreKbd, 0);
    XCloseDisplay(display);
    EXPECT_EQ(std::system("setxkbmap -layout us"), 0);
    EXPECT_EQ(arrived, text);
}

// A client that lists _NET_WM_PING but never answers: each round trip ends
// after its bounded wait, the warning comes once in the program's life (a
// process of its own here), and the text still arrives: the window reads its
// keymap on the connection its keys come on.
TEST(TypingPingTest, AClientThatNeverAnswersGetsABoundedWaitAndOneWarning) {
    TestWindowOptions silent;
    silent.answersPing = false;
    TestWindow window(silent);
    ASSERT_TRUE(window.ready());
    std::string out = std::getenv("TESSUVO_TEST_OUT") ? std::getenv("TESSUVO_TEST_OUT") : "/tmp";
    std::string path = out + "/silent-client-" + std::to_string(getpid());
    std::ofstream(path, std::ios::binary) << MixedText500();  // several batches, so several round trips
    auto start = std::chrono::steady_clock::now();
    std::string output = CommandOutput(std::string(X11_HELPER) + " type-file " + path + " 2>&1");
    auto elapsed = std::chrono::steady_clock::now() - start;
    unlink(path.c_str());
    EXPECT_EQ(output, "typing\n[WARNING]目标窗口未在100ms内响应同步请求 输入的文字可能有误\n\ntyped\n");
    EXPECT_EQ(window.settledText(), MixedText500());
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

// SIGTERM in the middle of a long reply: typing stops, and the program ends
// only after it has given the borrowed keycodes back.
TEST(TypingSignalTest, SigtermMidwayLeavesTheKeymapAsItWas) {
    std::string keymapBefore = CommandOutput("xmodmap -pke");
    TestWindow window;
    ASSERT_TRUE(window.ready());
    std::string path = std::string(std::getenv("TESSUVO_TEST_OUT") ? std::getenv("TESSUVO_TEST_OUT") : "/tmp") +
                       "/long-reply-" + std::to_string(getpid());
    {
        std::ofstream file(path, std::ios::binary);
        for (int i = 0; i < 40; ++i) file << MixedText500();
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        execl(X11_HELPER, X11_HELPER, "type-file", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    close(fds[1]);
    char started[8] = {};
    ASSERT_EQ(read(fds[0], started, 7), 7);  // "typing\n"
    // Until the keymap is borrowed, then a moment into the reply.
    bool borrowed = false;
    for (int i = 0; i < 100 && !(borrowed = CommandOutput("xmodmap -pke") != keymapBefore); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(borrowed);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    unlink(path.c_str());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_LT(window.settledText().size(), 40 * MixedText500().size());
    EXPECT_EQ(CommandOutput("xmodmap -pke"), keymapBefore);
}
