// Connections to the X server and the protocol error handler. Errors are kept
// per thread (each connection belongs to one thread) and never end the process.
#include "x_connection.h"

#include <mutex>

static thread_local int firstError = 0;

static int rememberError(Display*, XErrorEvent* event) {
    if (firstError == 0) firstError = event->error_code;
    return 0;
}

static void prepareXlib() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The clipboard owner runs its own connection on a second thread.
        XInitThreads();
        XSetErrorHandler(rememberError);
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
