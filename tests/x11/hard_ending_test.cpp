// Endings that the program cannot hold back: SIGKILL, SIGQUIT and SIGSEGV in
// the middle of a long typed reply, with Caps Lock on and off (the keymap
// guardian gives the keyboard back), and an X server that goes away under a
// running program (one line, exit status 4, nothing given back).
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "mixed_text.h"
#include "test_window.h"
#include "x11_test_support.h"

using namespace std::chrono_literals;

namespace {
// The whole core keyboard map.
std::vector<KeySym> keymapOf(Display* display) {
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int width = 0;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &width);
    std::vector<KeySym> map(syms, syms + (last - first + 1) * width);
    XFree(syms);
    return map;
}

int keycodeCount(Display* display) {
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    return last - first + 1;
}

bool capsLockIsOn(Display* display) {
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    return (state.locked_mods & LockMask) != 0;
}

void setCapsLock(Display* display, bool on) {
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(display, False);
}

// A reply of 20,000 characters, most of them typed through lent keys.
std::string longReplyFile() {
    std::string path = TestOutputFolder() + "/long-reply-" + std::to_string(getpid());
    std::ofstream file(path, std::ios::binary);
    for (int i = 0; i < 40; ++i) file << MixedText500();
    return path;
}

struct KillCase {
    const char* name;
    int signal;
    bool capsLock;
};

class HardKillTest : public ::testing::TestWithParam<KillCase> {};
}  // namespace

TEST_P(HardKillTest, TheKeyboardComesBackWithinASecond) {
    const KillCase& ending = GetParam();
    KeepXServerUp();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    setCapsLock(display, ending.capsLock);
    const std::vector<KeySym> before = keymapOf(display);
    TestWindow window;
    ASSERT_TRUE(window.ready());
    std::string path = longReplyFile();
    HelperProcess helper = StartHelper({"type-file", path});
    ASSERT_GT(helper.pid, 0);
    EXPECT_EQ(ReadLineFrom(helper.output, 10s), "typing");
    bool lent = false;
    for (int i = 0; i < 500 && !(lent = keymapOf(display) != before); ++i) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(lent);
    std::this_thread::sleep_for(200ms);
    kill(helper.pid, ending.signal);
    auto killed = std::chrono::steady_clock::now();
    bool back = false;
    while (!back && std::chrono::steady_clock::now() - killed < 1s) {
        back = keymapOf(display) == before && capsLockIsOn(display) == ending.capsLock;
        if (!back) std::this_thread::sleep_for(2ms);
    }
    auto restored = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    int status = WaitForHelper(helper, 5s);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal) << status;
    EXPECT_TRUE(back) << "after " << restored.count() << " ms";
    EXPECT_EQ(keymapOf(display), before);
    EXPECT_EQ(capsLockIsOn(display), ending.capsLock);
    // The guardian ends once it has given the keyboard back.
    bool guardianGone = false;
    for (int i = 0; i < 100 && !(guardianGone = !GuardianOfRuns(helper.pid)); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(guardianGone);
    std::cout << "[ figure   ] " << ending.name << ": keyboard back " << restored.count() << " ms after the kill"
              << std::endl;
    EXPECT_LT(window.settledText().size(), 40 * MixedText500().size());
    unlink(path.c_str());
    setCapsLock(display, false);
    XCloseDisplay(display);
}

INSTANTIATE_TEST_SUITE_P(Endings, HardKillTest,
                         ::testing::Values(KillCase{"sigkillCapsOff", SIGKILL, false},
                                           KillCase{"sigkillCapsOn", SIGKILL, true},
                                           KillCase{"sigquitCapsOff", SIGQUIT, false},
                                           KillCase{"sigquitCapsOn", SIGQUIT, true},
                                           KillCase{"sigsegvCapsOff", SIGSEGV, false},
                                           KillCase{"sigsegvCapsOn", SIGSEGV, true}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// SIGTERM mid-reply with Caps Lock on: only keycodes without keysyms are
// lent, the program gives everything back itself, and its guardian ends with
// it.
TEST(HardKillTest, SigtermWithCapsLockOnGivesCapsLockBackAndTheGuardianEnds) {
    KeepXServerUp();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    setCapsLock(display, true);
    const std::vector<KeySym> before = keymapOf(display);
    TestWindow window;
    ASSERT_TRUE(window.ready());
    std::string path = longReplyFile();
    HelperProcess helper = StartHelper({"type-file", path});
    EXPECT_EQ(ReadLineFrom(helper.output, 10s), "typing");
    bool lent = false;
    for (int i = 0; i < 500 && !(lent = keymapOf(display) != before); ++i) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(lent);
    std::this_thread::sleep_for(200ms);
    // Xvfb's keymap has enough keycodes without keysyms: only they are lent.
    const std::vector<KeySym> during = keymapOf(display);
    const std::size_t width = before.size() / static_cast<std::size_t>(keycodeCount(display));
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (during[i] == before[i]) continue;
        std::size_t row = i - i % width;
        bool hadKeysym = std::any_of(before.begin() + row, before.begin() + row + width,
                                     [](KeySym keysym) { return keysym != NoSymbol; });
        EXPECT_FALSE(hadKeysym) << "lent keycode index " << i / width << " col " << i % width << " " << std::hex << before[i] << " -> " << during[i];
    }
    // The guardian runs, and is no child of the program, which so never has a
    // zombie of it.
    EXPECT_TRUE(GuardianOfRuns(helper.pid));
    std::ifstream children("/proc/" + std::to_string(helper.pid) + "/task/" + std::to_string(helper.pid) +
                           "/children");
    std::string childList;
    std::getline(children, childList);
    EXPECT_EQ(childList, "");
    kill(helper.pid, SIGTERM);
    int status = WaitForHelper(helper, 10s);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(keymapOf(display), before);
    EXPECT_TRUE(capsLockIsOn(display));
    bool guardianGone = false;
    for (int i = 0; i < 100 && !(guardianGone = !GuardianOfRuns(helper.pid)); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(guardianGone);
    unlink(path.c_str());
    setCapsLock(display, false);
    XCloseDisplay(display);
}

namespace {
// An Xvfb of the test's own, on a free display of :700 to :719. Xvfb takes a
// number atomically and names it on -displayfd only once it holds it and
// takes clients; a number taken first by another server makes it fail, and
// the next is tried.
struct OwnXvfb {
    pid_t pid = -1;
    std::string display;
    OwnXvfb() {
        for (int number = 700; number < 720 && display.empty(); ++number) {
            std::string n = std::to_string(number);
            struct stat unused;
            if (stat(("/tmp/.X" + n + "-lock").c_str(), &unused) == 0) continue;
            if (start(n)) display = ":" + n;
        }
    }
    bool start(const std::string& n) {
        int ready[2];
        if (pipe(ready) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", (":" + n).c_str(), "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string answer;
        pollfd readable{ready[0], POLLIN, 0};
        char buffer[16];
        while (answer.find('\n') == std::string::npos && poll(&readable, 1, 20000) > 0) {
            ssize_t got = read(ready[0], buffer, sizeof buffer);
            if (got <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        close(ready[0]);
        if (answer == n + "\n") return true;
        end();
        return false;
    }
    void end() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~OwnXvfb() { end(); }
};

struct LostServerCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* started;  // the helper's first line once it runs
    bool lendsKeys;
};

class LostServerTest : public ::testing::TestWithParam<LostServerCase> {};
}  // namespace

TEST_P(LostServerTest, OneLineOnStandardErrorAndExitStatus4) {
    const LostServerCase& running = GetParam();
    OwnXvfb server;
    ASSERT_GT(server.pid, 0);
    std::string path = longReplyFile();
    std::vector<std::string> arguments = running.arguments;
    for (std::string& argument : arguments) {
        if (argument == "FILE") argument = path;
    }
    // A client that answers the typing's round trips, as a chat client does,
    // in a process of its own: the lost server ends it too.
    HelperProcess client = StartHelper({"chat-window"}, server.display);
    EXPECT_EQ(ReadLineFrom(client.output, 10s), "ready");
    HelperProcess helper = StartHelper(arguments, server.display);
    ASSERT_GT(helper.pid, 0);
    EXPECT_EQ(ReadLineFrom(helper.output, 10s), running.started);
    if (running.lendsKeys) {
        // The server goes as soon as the keys are lent.
        Display* display = XOpenDisplay(server.display.c_str());
        ASSERT_NE(display, nullptr);
        const std::vector<KeySym> before = keymapOf(display);
        bool lent = false;
        for (int i = 0; i < 2000 && !(lent = keymapOf(display) != before); ++i) std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(lent);
        XCloseDisplay(display);
    } else {
        std::this_thread::sleep_for(300ms);
    }
    server.end();
    std::string errors = ReadAllFrom(helper.errors);
    std::string output = ReadAllFrom(helper.output);
    int status = WaitForHelper(helper, 5s);
    EXPECT_EQ(output.find("typed"), std::string::npos);  // it ended mid-reply
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status;
    EXPECT_EQ(errors, "[ERROR]与X服务器的连接已断开\n\n");
    bool guardianGone = false;
    for (int i = 0; i < 100 && !(guardianGone = !GuardianOfRuns(helper.pid)); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(guardianGone);
    WaitForHelper(client, 5s);
    unlink(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Running, LostServerTest,
    ::testing::Values(LostServerCase{"idle", {"idle"}, "idle", false},
                      LostServerCase{"typing", {"type-file", "FILE"}, "typing", true}),
    [](const ::testing::TestParamInfo<LostServerCase>& info) { return std::string(info.param.name); });
