// Connections to the X server and the error handlers. Protocol errors are
// kept per thread (each connection belongs to one thread) and never end the
// process; a lost connection ends it with exit status 4.
#include "x_connection.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "keymap_guardian.h"

static thread_local int firstError = 0;

static int rememberError(Display*, XErrorEvent* event) {
    if (firstError == 0) firstError = event->error_code;
    return 0;
}

// The server is gone (or the connection broke): nothing of the desktop works
// any more, and the keymap went with the server, so the guardian gives nothing
// back. Either thread may come here; the first one reports and ends the
// process, the other waits for that.
static int connectionLost(Display*) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        TellGuardianServerLost();
        std::fflush(stdout);
        static constexpr char line[] = "[ERROR]与X服务器的连接已断开\n\n";
        if (write(STDERR_FILENO, line, sizeof line - 1) < 0) {
            // Standard error is closed: the exit status still tells.
        }
        _exit(XConnectionLostExitStatus);
    }
    for (;;) pause();
}

static void prepareXlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The clipboard owner runs its own connection on a second thread.
        XInitThreads();
        XSetErrorHandler(rememberError);
        XSetIOErrorHandler(connectionLost);
    });
}

int TakeXError() {
    int error = firstError;
    firstError = 0;
    return error;
}

bool SyncWithoutError(Display* display) {
    TakeXError();
    XSync(display, False);
    return TakeXError() == 0;
}

Display* OpenThreadConnection() {
    prepareXlib();
    return XOpenDisplay(nullptr);
}

static void discardQueuedEvents(Display* display) {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
    }
}

Display* SharedDisplay() {
    static Display* display = nullptr;
    if (display == nullptr) display = OpenThreadConnection();
    if (display != nullptr) discardQueuedEvents(display);
    return display;
}
