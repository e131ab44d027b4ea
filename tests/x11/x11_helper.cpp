// A helper program of the X11 tests, for what needs a process of its own:
//   x11_helper no-display        every operation without a display (run with DISPLAY unset)
//   x11_helper type-file FILE    prints "typing", then types the file's text with keys
//   x11_helper wait-key          the key wait, then echoes what standard input still holds
//   x11_helper wait-key-once     the key wait, then "done" (for a terminal)
//   x11_helper paint-and-sample  a painted window, sampled inside and off the screen
//   x11_helper read-per-line     for each line on standard input a clipboard
//                                read, its time and the peak resident memory
//   x11_helper chat-window       a focused window that answers pings; "ready"
//   x11_helper idle              owns the clipboard, prints "idle", then samples
//                                a pixel every 50 ms, as the polling cycle does
//   x11_helper framed-window     a window under the window manager: what stands at it
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "desktop/desktop.h"
#include "desktop/x11/unicode_typing.h"
#include "test_window.h"

static int noDisplay() {
    std::cout << "pixel " << GetPixelColorHex(0, 0) << "\n";
    Data read = GetClipboardText();
    std::cout << "read " << read.success << " " << read.message << "\n";
    std::cout << "write " << CopyTextToClipboard(UTF8ToWide("x")) << "\n" << std::flush;
    MoveMouseTo(1, 1);
    SimulateMouseClick();
    MouseLeftDown();
    MouseLeftUp();
    SimulateKeyPress(KeyReturn, false);
    SimulateHotkey(KeyControl, KeyC);
    SendUnicodeText("中a");
    Coord position = GetCurrentMouseCoord();
    std::cout << "pointer " << position.x << " " << position.y << "\n";
    return 0;
}

static int typeFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::cout << "typing" << std::endl;
    TypeUnicodeText(UTF8ToWide(text.str()), nullptr);
    std::cout << "typed" << std::endl;
    return 0;
}

static int waitKey() {
    WaitForKey();
    std::string rest;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) rest += static_cast<char>(c);
    std::cout << "rest " << rest << std::flush;
    return 0;
}

// Under XWayland the root window cannot be read: the sample has to come from
// the window. Prints the window's sample, whether the root itself was
// readable, and an off-screen sample.
static int paintAndSample() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x0AB005;
    attributes.event_mask = ExposureMask;
    Window window = XCreateWindow(display, root, 50, 50, 240, 160, 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display, window);
    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != Expose);
    XSync(display, False);
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, root, 120, 80, &x, &y, &child);
    // The first sample installs the desktop layer's error handler, which the
    // root read below needs when it fails.
    std::cout << "window " << GetPixelColorHex(x, y) << "\n";
    XImage* rootImage = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    std::cout << "root-readable " << (rootImage != nullptr) << "\n";
    if (rootImage != nullptr) XDestroyImage(rootImage);
    std::cout << "off-screen " << GetPixelColorHex(-5, -5) << "\n" << std::flush;
    XCloseDisplay(display);
    return 0;
}

// The peak resident memory of this process in KiB (VmHWM).
static long peakKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// A long text is told by its size only.
static int readPerLine() {
    std::string line;
    while (std::getline(std::cin, line)) {
        auto start = std::chrono::steady_clock::now();
        Data read = GetClipboardText();
        auto elapsed = std::chrono::steady_clock::now() - start;
        std::string shown = read.message.size() <= 200 ? read.message : std::to_string(read.message.size()) + " bytes";
        std::cout << "read " << read.success << " " << shown << "\n"
                  << "ms " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << "\n"
                  << "peak-kib " << peakKib() << std::endl;
    }
    return 0;
}

static int idle() {
    CopyTextToClipboard(UTF8ToWide("顶替"));
    std::cout << "idle" << std::endl;
    for (;;) {
        GetPixelColorHex(0, 0);
        usleep(50000);
    }
}

// A focused window that answers _NET_WM_PING, as a chat client does; it ends
// when its server goes.
static int chatWindow() {
    TestWindow window;
    std::cout << (window.ready() ? "ready" : "not ready") << std::endl;
    for (;;) pause();
}

// Under a reparenting window manager (Weston's for Xwayland) the window under
// a point is the application's window inside the frame. Prints what stands at the window and off it:
// "unknown", "frame", "window" or "other". (Weston hands the X focus to the
// window that has its own keyboard focus, which a headless Weston gives none.)
static int framedWindow() {
    dpi = GetDPIScale();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    Window root = DefaultRootWindow(display);
    Window window = XCreateSimpleWindow(display, root, 50, 50, 240, 160, 0, 0, 0x0AB005);
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    XMapRaised(display, window);
    XEvent event;
    Window frame = window;
    do {
        XNextEvent(display, &event);
        if (event.type == ReparentNotify) frame = event.xreparent.parent;
    } while (event.type != Expose);
    auto name = [&](WindowIdentity identity) {
        if (identity == unknownWindow) return "unknown";
        if (identity == frame && frame != window) return "frame";
        return identity == window ? "window" : "other";
    };
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, window, root, 120, 80, &x, &y, &child);
    std::cout << "at-window " << name(GetTopLevelWindowAt(Coord{x, y})) << "\n";
    std::cout << "at-nothing " << name(GetTopLevelWindowAt(Coord{x + 600, y + 400})) << "\n" << std::flush;
    XCloseDisplay(display);
    return 0;
}

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "no-display") return noDisplay();
    if (mode == "type-file" && argc > 2) return typeFile(argv[2]);
    if (mode == "wait-key") return waitKey();
    if (mode == "wait-key-once") {
        WaitForKey();
        std::cout << "done" << std::endl;
        return 0;
    }
    if (mode == "paint-and-sample") return paintAndSample();
    if (mode == "read-per-line") return readPerLine();
    if (mode == "idle") return idle();
    if (mode == "chat-window") return chatWindow();
    if (mode == "framed-window") return framedWindow();
    std::cerr << "usage: x11_helper no-display | type-file FILE | wait-key | wait-key-once | paint-and-sample | "
                 "read-per-line | idle | chat-window | framed-window\n";
    return 2;
}
