#pragma once
// A plain Xlib window of the tests' own, on its own connection and thread:
// painted one colour, focused, it records the text its keys give
// (Xutf8LookupString), the keys and the clicks it receives, and answers
// _NET_WM_PING like a chat client's event loop. It may also paste on Ctrl+V,
// or read every new clipboard the way a clipboard manager does.
#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ReceivedKey {
    KeySym keysym;
    unsigned int state;
};

struct TestWindowOptions {
    int x = 100;
    int y = 100;
    int width = 300;
    int height = 200;
    unsigned long rgb = 0x0AB005;
    bool listsPing = true;    // WM_PROTOCOLS holds _NET_WM_PING
    bool answersPing = true;  // and the event loop answers it
    bool pastes = false;      // Ctrl+V appends the clipboard's UTF-8 text
    bool readsEveryClipboard = false;  // asks for each new clipboard's text and drops it
    // With pastes: on Ctrl+V the event loop stops this long (no ping answered,
    // no key read), then asks for the text with CurrentTime, as a stalled
    // Chromium does.
    int stallOnPasteMilliseconds = 0;
    // With pastes: a Ctrl+V that comes within this long of a click is dropped,
    // as a GTK client clicked into shortly before does.
    int dropsPasteAfterClickMilliseconds = 0;
};

class TestWindow {
public:
    explicit TestWindow(const TestWindowOptions& options = TestWindowOptions());
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    bool ready() const { return ready_; }
    Window window() const { return window_; }
    // Gives it the keyboard focus again and waits until it has it.
    void focus();

    std::string text();
    std::vector<ReceivedKey> keys();
    int presses();
    int releases();
    int endKeys();
    // How many pastes (Ctrl+V) it has taken, and how many the clipboard refused.
    int pastes();
    int refusedPastes();
    void clear();
    // Waits until condition holds, at most timeout.
    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    // The text once no key has arrived for a while.
    std::string settledText(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));

private:
    void run();
    void handle(XEvent& event);
    void takePastedText(const XSelectionEvent& event);

    TestWindowOptions options_;
    Display* display_ = nullptr;
    Window window_ = 0;
    XIM inputMethod_ = nullptr;
    XIC inputContext_ = nullptr;
    int fixesEventBase_ = 0;
    int pastes_ = 0;
    bool allSelected_ = false;  // Ctrl+A came, and no key since
    int refusedPastes_ = 0;
    std::chrono::steady_clock::time_point lastClick_;
    bool ready_ = false;
    int wakeFds_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    std::vector<ReceivedKey> keys_;
    int presses_ = 0;
    int releases_ = 0;
    int endKeys_ = 0;
    bool stop_ = false;
    std::chrono::steady_clock::time_point lastKey_;
};
