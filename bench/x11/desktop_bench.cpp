// Figures of the X11 desktop layer against a real X server, with a plain Xlib
// window of its own: the pixel sample, the clipboard read after a copy, and
// the typing rate. Run it through tools/run-x11-tests.sh --bench, which starts
// the server.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/desktop.h"
#include "mixed_text.h"
#include "test_window.h"

using Clock = std::chrono::steady_clock;

static double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

static double percentile99(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() * 99 / 100];
}

template <typename Operation>
static std::vector<double> timeEach(int count, Operation operation) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        Clock::time_point start = Clock::now();
        operation();
        times.push_back(microsecondsSince(start));
    }
    return times;
}

static void printTimes(const char* what, const std::vector<double>& times) {
    std::printf("%-44s median %9.1f us   p99 %9.1f us   (%zu runs)\n", what, median(times), percentile99(times),
                times.size());
}

static std::size_t characters(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

static void benchTyping(TestWindow& window, const char* what, const std::string& text, int runs) {
    std::vector<double> rates;
    int exact = 0;
    for (int run = 0; run < runs; ++run) {
        window.clear();
        Clock::time_point start = Clock::now();
        SendUnicodeText(text);
        double seconds = microsecondsSince(start) / 1e6;
        rates.push_back(static_cast<double>(characters(text)) / seconds);
        if (window.settledText(std::chrono::milliseconds(150)) == text) ++exact;
    }
    std::printf("%-44s median %9.0f chars/s   exact %d/%d\n", what, median(rates), exact, runs);
}

// What the guard that keeps replies in the chat window adds to a pass: the
// window under the probe point, the one under the input point, and one focus
// check per typed batch; then the focus climbed out of a window manager's frame.
static void benchWindowGuard(TestWindow& window) {
    const Coord probe{200, 150};
    const Coord input{300, 250};
    printTimes("window under a point (GetTopLevelWindowAt)", timeEach(5000, [&] { GetTopLevelWindowAt(probe); }));
    printTimes("focused window (GetFocusedTopLevelWindow)", timeEach(5000, [] { GetFocusedTopLevelWindow(); }));
    printTimes("guard of a pass: 2 points + 1 focus check", timeEach(5000, [&] {
                   GetTopLevelWindowAt(probe);
                   GetTopLevelWindowAt(input);
                   GetFocusedTopLevelWindow();
               }));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    Window frame = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 308, 224, 0, 0, 0);
    XReparentWindow(display, window.window(), frame, 4, 20);
    XMapRaised(display, frame);
    XMapWindow(display, window.window());
    XSync(display, False);
    window.focus();
    printTimes("focused window inside a frame", timeEach(5000, [] { GetFocusedTopLevelWindow(); }));
    auto framedPass = [] {
        GetTopLevelWindowAt({200, 150});
        GetTopLevelWindowAt({300, 250});
        GetFocusedTopLevelWindow();
    };
    printTimes("guard of a pass, framed, no WM_STATE", timeEach(5000, framedPass));
    // As a window manager marks the windows it manages: the search ends at the client.
    Atom wmState = XInternAtom(display, "WM_STATE", False);
    long state[2] = {1, None};
    XChangeProperty(display, window.window(), wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(state), 2);
    XSync(display, False);
    printTimes("guard of a pass, framed, WM_STATE", timeEach(5000, framedPass));
    XDeleteProperty(display, window.window(), wmState);
    XReparentWindow(display, window.window(), DefaultRootWindow(display), 100, 100);
    XDestroyWindow(display, frame);
    XCloseDisplay(display);
    window.focus();
}

// xclip owning the clipboard in the foreground, for reads through the server.
static pid_t startXclip(const std::string& path) {
    pid_t pid = fork();
    if (pid == 0) {
        // -quiet keeps it in the foreground, and makes it talk.
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execlp("xclip", "xclip", "-quiet", "-i", "-selection", "clipboard", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return pid;
}

int main() {
    dpi = GetDPIScale();
    TestWindow window;
    if (!window.ready()) {
        std::cerr << "no X display or no input method for the window (DISPLAY, a UTF-8 locale)\n";
        return 1;
    }
    std::printf("X11 desktop layer on %s\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "?");

    printTimes("pixel sample (GetPixelColorHex)", timeEach(5000, [] { GetPixelColorHex(200, 150); }));
    printTimes("pointer read (GetCurrentMouseCoord)", timeEach(2000, [] { GetCurrentMouseCoord(); }));
    benchWindowGuard(window);

    const WideString message = UTF8ToWide("/setPassphrase 你好&世界 😀");
    printTimes("clipboard write (CopyTextToClipboard)", timeEach(500, [&] { CopyTextToClipboard(message); }));
    printTimes("clipboard read after own copy", timeEach(500, [&] {
                   CopyTextToClipboard(message);
                   GetClipboardText();
               }));
    std::string path = "/tmp/tessuvo-x11-bench-" + std::to_string(getpid());
    std::ofstream(path) << "/help\n";
    pid_t xclip = startXclip(path);
    printTimes("clipboard read from another owner (xclip)", timeEach(300, [] { GetClipboardText(); }));
    if (xclip > 0) {
        kill(xclip, SIGTERM);
        waitpid(xclip, nullptr, 0);
    }
    unlink(path.c_str());

    benchTyping(window, "typing ASCII (500 chars) into an Xlib window", std::string(500, 'a').replace(0, 26, "The quick brown fox jumps!"),
                10);
    benchTyping(window, "typing the 500-char mixed text", MixedText500(), 10);
    return 0;
}
