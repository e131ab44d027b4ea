#pragma once
// Small helpers of the X11 tests: a command's output, the standard streams of
// the process captured around a call, and the helper program run as a process
// of its own with pipes to its standard streams.
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

inline std::string CommandOutput(const std::string& command) {
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
    return output;
}

// Redirects file descriptors 1 and 2 to files until finish().
class CapturedOutput {
public:
    CapturedOutput() {
        std::cout << std::flush;
        std::cerr << std::flush;
        std::fflush(nullptr);
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        outFile_ = std::tmpfile();
        errFile_ = std::tmpfile();
        dup2(fileno(outFile_), 1);
        dup2(fileno(errFile_), 2);
    }
    ~CapturedOutput() { finish(); }

    void finish() {
        if (savedOut_ < 0) return;
        std::cout << std::flush;
        std::cerr << std::flush;
        std::fflush(nullptr);
        dup2(savedOut_, 1);
        dup2(savedErr_, 2);
        close(savedOut_);
        close(savedErr_);
        savedOut_ = savedErr_ = -1;
        out = contents(outFile_);
        err = contents(errFile_);
    }

    std::string out;
    std::string err;

private:
    static std::string contents(std::FILE* file) {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
        std::fclose(file);
        return text;
    }

    int savedOut_ = -1;
    int savedErr_ = -1;
    std::FILE* outFile_ = nullptr;
    std::FILE* errFile_ = nullptr;
};

// An X server resets itself when its last client leaves, and refuses
// connections while it does: a connection kept for the whole test program
// keeps it up between tests that start and end all their clients.
inline void KeepXServerUp() {
    static Display* keeper = XOpenDisplay(nullptr);
    (void)keeper;
}

inline std::string TestOutputFolder() {
    const char* out = std::getenv("TESSUVO_TEST_OUT");
    return out != nullptr ? out : "/tmp";
}

// The helper program (X11_HELPER) running with the given arguments; display,
// when given, replaces DISPLAY. It dumps no core when a test kills it, and
// takes the signals that the tests send.
struct HelperProcess {
    pid_t pid = -1;
    int input = -1;   // its standard input
    int output = -1;  // its standard output
    int errors = -1;  // its standard error
};

inline HelperProcess StartHelper(const std::vector<std::string>& arguments, const std::string& display = "") {
    int in[2], out[2], err[2];
    HelperProcess helper;
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return helper;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(X11_HELPER));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    helper.pid = fork();
    if (helper.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // A test run started in the background of a shell without job control
        // ignores SIGINT and SIGQUIT, and exec keeps that; the tests send them.
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        execv(X11_HELPER, argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    helper.input = in[1];
    helper.output = out[0];
    helper.errors = err[0];
    return helper;
}

// One line from fd (without its line break), waiting at most timeout; what
// arrived so far when it ends first.
inline std::string ReadLineFrom(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) return line;
        char c = 0;
        if (read(fd, &c, 1) != 1 || c == '\n') return line;
        line += c;
    }
}

// Everything fd still gives until it closes.
inline std::string ReadAllFrom(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

// Waits for the helper's end at most timeout; its wait status, or -1 when it
// still ran (it is killed then).
inline int WaitForHelper(HelperProcess& helper, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(helper.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(helper.pid, SIGKILL);
            waitpid(helper.pid, &status, 0);
            status = -1;
            break;
        }
        usleep(5000);
    }
    for (int* fd : {&helper.input, &helper.output, &helper.errors}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
    return status;
}

// Whether a keymap guardian of the process responder still runs (it carries
// the responder's process id among its arguments).
inline bool GuardianOfRuns(pid_t responder) {
    std::string wanted = std::string("--tessuvo-keymap-guardian") + '\0' + std::to_string(responder) + '\0';
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(processes)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline", std::ios::binary);
        std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (arguments.find(wanted) != std::string::npos) found = true;
    }
    closedir(processes);
    return found;
}
