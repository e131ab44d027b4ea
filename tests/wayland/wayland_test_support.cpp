/*
 * Starts client programs in the sway session, finds their windows through sway's IPC and ends them
 * again. StartAsSessionUser returns a pid that a ClientProcess can own until its destructor ends
 * the process, while WaitForWindow polls the tree and lets findWindow pick the node. User, home,
 * bus and output folder come from environment variables, and an unset one reads as empty. Linking
 * this code in also sets dpi before the first test.
 */
#include "wayland_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "desktop/console.h"
#include "sway_ipc.h"

bool SwayCommand(const std::string& command) {
    std::string answer;
    return SwayRequest(0, command, answer) && answer.find("\"success\": true") != std::string::npos;
}

ClientProcess::~ClientProcess() {
    // A failed fork leaves -1 here, and kill with -1 or 0 would signal whole groups of processes
    // instead of one client.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Allows 50 × 100 ms, about 5 s, for a normal exit; the waitpid that notices the exit also
    // reaps the child.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

static std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string TestOut() { return env("TESSUVO_TEST_OUT"); }
std::string SourceFile(const std::string& relative) { return std::string(TESSUVO_SOURCE_DIR) + "/" + relative; }

pid_t StartAsSessionUser(const std::vector<std::string>& argv, const std::string& log) {
    // Root hands the client to sway's user; anyone else runs sway as themselves.
    std::vector<std::string> full;
    if (geteuid() == 0) {
        full = {"setpriv", "--reuid=" + env("TESSUVO_TEST_UID"), "--regid=" + env("TESSUVO_TEST_GID"),
                "--clear-groups"};
    }
    // env -i drops the test's own environment, so the client sees just these variables. setpriv
    // and env each exec the next program, so the forked pid ends up as the client's own.
    full.insert(full.end(), {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + env("TESSUVO_TEST_HOME"),
                             "XDG_RUNTIME_DIR=" + env("XDG_RUNTIME_DIR"), "WAYLAND_DISPLAY=" + env("WAYLAND_DISPLAY"),
                             "XDG_SESSION_TYPE=wayland", "DBUS_SESSION_BUS_ADDRESS=" + env("TESSUVO_TEST_BUS"),
                             "GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"});
    full.insert(full.end(), argv.begin(), argv.end());
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Opened before setpriv changes the user, so the test's own rights apply. The dup2 copies do
    // not inherit O_CLOEXEC and survive the exec.
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (logFd >= 0) {
        dup2(logFd, 1);
        dup2(logFd, 2);
    }
    std::vector<char*> args;
    for (std::string& arg : full) args.push_back(arg.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit keeps the child from running the test process's exit
    // handlers.
    _exit(127);
}

// Searches depth first; the result points into the caller's tree and is valid only as long as that
// tree.
static const JsonValue* findWindow(const JsonValue& node, const std::string& appId) {
    if (node.kind != JsonValue::Kind::object) return nullptr;
    const JsonValue* app = node.member("app_id");
    if (app != nullptr && app->kind == JsonValue::Kind::string && app->text == appId) return &node;
    const JsonValue* name = node.member("name");
    const JsonValue* pid = node.member("pid");
    // A title counts only on a node with a pid, so a workspace of the same name is no match.
    if (pid != nullptr && name != nullptr && name->kind == JsonValue::Kind::string && name->text == appId) return &node;
    if (const JsonValue* properties = node.member("window_properties")) {
        const JsonValue* klass = properties->member("class");
        if (klass != nullptr && klass->text == appId) return &node;
    }
    for (const char* list : {"nodes", "floating_nodes"}) {
        const JsonValue* children = node.member(list);
        if (children == nullptr) continue;
        for (const JsonValue& child : children->items) {
            if (const JsonValue* found = findWindow(child, appId)) return found;
        }
    }
    return nullptr;
}

bool WaitForWindow(const std::string& appId, int timeoutMs, int& centreX, int& centreY) {
    // Only the sleeps are counted: 120 ms gives looks at 0, 50 and 100, and 0 gives none.
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        JsonValue tree;
        if (GetSwayTree(tree)) {
            if (const JsonValue* window = findWindow(tree, appId)) {
                const JsonValue* rect = window->member("rect");
                // Fractions are cut off: x 640 and width 1281 give 1280.
                centreX = static_cast<int>(rect->member("x")->number + rect->member("width")->number / 2);
                centreY = static_cast<int>(rect->member("y")->number + rect->member("height")->number / 2);
                return true;
            }
        }
        WaitMilliseconds(50);
    }
    std::string tree;
    SwayRequest(4, std::string(), tree);
    std::FILE* dump = std::fopen((TestOut() + "/tree-without-" + appId + ".json").c_str(), "w");
    if (dump != nullptr) {
        std::fwrite(tree.data(), 1, tree.size(), dump);
        std::fclose(dump);
    }
    return false;
}

std::string CommandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    // A failed start looks the same as a command that printed nothing.
    if (pipe == nullptr) return output;
    char piece[65536];
    std::size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, pipe)) > 0) output.append(piece, got);
    pclose(pipe);
    return output;
}

#include <gtest/gtest.h>

#include "desktop/display_scale.h"

// The program assigns the scale at start-up; so do the tests.
namespace {
struct ScaleEnvironment : ::testing::Environment {
    void SetUp() override { dpi = GetDPIScale(); }
};
// Registered during static initialisation, ahead of RUN_ALL_TESTS; gtest owns and deletes the
// object.
const auto* const scaleEnvironment = ::testing::AddGlobalTestEnvironment(new ScaleEnvironment);
}  // namespace
