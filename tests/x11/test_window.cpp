/*
 * Puts a real X11 client window on the screen and keeps a record of the keys, clicks and pasted
 * text that reach it. The constructor sets everything up on the caller's thread and then hands
 * display_ to the event thread, which alone uses it until the destructor has joined that thread.
 * Ctrl+V only sends a request for the clipboard; the text comes back as a later event and is then
 * added to text_. What both threads see is kept under mutex_, and tests read it through the
 * accessors, waitFor and settledText.
 */
#include "test_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <clocale>

// Xutf8LookupString needs a UTF-8 locale, set before Xlib first looks at it:
// Xlib keeps the locale it saw first.
static const bool utf8Locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;

TestWindow::TestWindow(const TestWindowOptions& options) : options_(options) {
    // No external input method either.
    XSetLocaleModifiers("@im=none");
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = options.rgb;
    attributes.override_redirect = False;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                            StructureNotifyMask | FocusChangeMask;
    window_ = XCreateWindow(display_, RootWindow(display_, screen), options.x, options.y,
                            static_cast<unsigned>(options.width), static_cast<unsigned>(options.height), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    if (options.listsPing) {
        Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
        XSetWMProtocols(display_, window_, &ping, 1);
    }
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the pid is
    // widened first.
    long pid = getpid();
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = options.x;
    hints.y = options.y;
    XSetWMNormalHints(display_, window_, &hints);
    inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    if (inputMethod_ != nullptr) {
        inputContext_ = XCreateIC(inputMethod_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                  window_, XNFocusWindow, window_, nullptr);
    }
    // The server hands out extension event numbers at run time; handle() needs this base to
    // recognise the clipboard notices.
    int fixesErrorBase = 0;
    if (options.readsEveryClipboard && XFixesQueryExtension(display_, &fixesEventBase_, &fixesErrorBase)) {
        XFixesSelectSelectionInput(display_, window_, XInternAtom(display_, "CLIPBOARD", False),
                                   XFixesSetSelectionOwnerNotifyMask);
    }
    XMapRaised(display_, window_);
    // Focusing a window that is not yet viewable is a BadMatch error, which by default ends the
    // process, so the first Expose is awaited. Events before it are discarded.
    XEvent event;
    do {
        XNextEvent(display_, &event);
    } while (event.type != Expose);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
    if (pipe(wakeFds_) != 0) return;
    // Set before the thread starts, so ready() needs no event to have been handled. An early
    // return above leaves no thread to join.
    ready_ = utf8Locale && inputContext_ != nullptr;
    thread_ = std::thread([this] { run(); });
}

TestWindow::~TestWindow() {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        // If the thread has just found stop_ false and is about to poll, the byte is already in
        // the pipe and poll returns at once.
        char wake = 1;
        if (write(wakeFds_[1], &wake, 1) < 0) {
        }
        thread_.join();
    }
    if (wakeFds_[0] >= 0) {
        close(wakeFds_[0]);
        close(wakeFds_[1]);
    }
    if (display_ != nullptr) {
        if (inputContext_ != nullptr) XDestroyIC(inputContext_);
        if (inputMethod_ != nullptr) XCloseIM(inputMethod_);
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
}

// Window ids are valid across connections, so a second one can name window_. XSync returns once
// the server has handled the request; the event thread may see the focus change later.
void TestWindow::focus() {
    // Through the event thread's connection would race it; a second one is simpler.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    XSetInputFocus(display, window_, RevertToParent, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

void TestWindow::run() {
    for (;;) {
        // The queue is emptied before poll: Xlib may already have read events off the socket, and
        // poll would not report those.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (XFilterEvent(&event, None)) continue;
            handle(event);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_) return;
        }
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        poll(fds, 2, -1);
    }
}

void TestWindow::handle(XEvent& event) {
    // Xlib caches the keyboard map; without the refresh, keys pressed after a remap would be
    // looked up in the old one.
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    // A ping is answered by sending the same event back to the root window. This happens on the
    // event thread, so a stall in a paste delays the answer too.
    if (event.type == ClientMessage && options_.answersPing &&
        static_cast<Atom>(event.xclient.data.l[0]) == XInternAtom(display_, "_NET_WM_PING", False)) {
        XEvent reply = event;
        Window root = DefaultRootWindow(display_);
        reply.xclient.window = root;
        XSendEvent(display_, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
        XFlush(display_);
        return;
    }
    Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom property = XInternAtom(display_, "_TEST_WINDOW_CLIPBOARD", False);
    if (options_.readsEveryClipboard && fixesEventBase_ != 0 &&
        event.type == fixesEventBase_ + XFixesSelectionNotify) {
        auto& notify = reinterpret_cast<XFixesSelectionNotifyEvent&>(event);
        // An owner of None means the clipboard was given up, and there is nobody to ask.
        if (notify.owner != None) XConvertSelection(display_, clipboard, utf8, property, window_, notify.timestamp);
        XFlush(display_);
        return;
    }
    if (event.type == SelectionNotify) {
        if (options_.pastes) takePastedText(event.xselection);
        // Deleting the property tells the owner that the transfer is finished, so it comes after
        // the reading. A refused request names no property.
        if (event.xselection.property != None) XDeleteProperty(display_, window_, event.xselection.property);
        XFlush(display_);
        return;
    }
    if (event.type == ButtonRelease) lastClick_ = std::chrono::steady_clock::now();
    // Measured from when the release was handled here. With a limit of 10, a Ctrl+V handled 4 ms
    // later asks for nothing, one at 12 ms pastes; both are still recorded in keys_.
    bool dropped = options_.dropsPasteAfterClickMilliseconds > 0 &&
                   std::chrono::steady_clock::now() - lastClick_ <
                       std::chrono::milliseconds(options_.dropsPasteAfterClickMilliseconds);
    if (event.type == KeyPress && options_.pastes && !dropped && (event.xkey.state & ControlMask) != 0 &&
        XLookupKeysym(&event.xkey, 0) == XK_v) {
        Time asked = event.xkey.time;
        if (options_.stallOnPasteMilliseconds > 0) {
            // Sleeps without mutex_, so the accessors still answer while the client is stalled.
            std::this_thread::sleep_for(std::chrono::milliseconds(options_.stallOnPasteMilliseconds));
            asked = CurrentTime;
        }
        XConvertSelection(display_, clipboard, utf8, property, window_, asked);
        XFlush(display_);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (event.type == ButtonPress) ++presses_;
    if (event.type == ButtonRelease) ++releases_;
    if (event.type == KeyPress) {
        char buffer[64];
        KeySym keysym = NoSymbol;
        Status status = 0;
        int length = Xutf8LookupString(inputContext_, &event.xkey, buffer, sizeof buffer, &keysym, &status);
        keys_.push_back(ReceivedKey{keysym, event.xkey.state});
        const bool selectionKept = (event.xkey.state & ControlMask) != 0 && keysym == XK_a;
        lastKey_ = std::chrono::steady_clock::now();
        if (keysym == XK_End) {
            ++endKeys_;
        } else if ((event.xkey.state & ControlMask) != 0 && keysym == XK_a) {
            allSelected_ = true;  // Ctrl+A: Delete then empties the text
        } else if (keysym == XK_Delete) {
            if (allSelected_) text_.clear();
        } else if (keysym == XK_Return) {
            text_ += '\n';
        } else if ((event.xkey.state & ControlMask) == 0 && (status == XLookupChars || status == XLookupBoth)) {
            // The buffer is not null-terminated, hence the length. A lookup that yields no
            // characters, or overflows the buffer, has another status and adds nothing.
            text_.append(buffer, static_cast<std::size_t>(length));
        }
        // Any key but Ctrl+A itself or the left Control key ends the selection. Ctrl+A, Delete,
        // Delete: the first Delete empties the text, the second finds allSelected_ false.
        allSelected_ = allSelected_ && (selectionKept || keysym == XK_Control_L);
    }
    changed_.notify_all();
}

void TestWindow::takePastedText(const XSelectionEvent& event) {
    // The owner refused. lastKey_ stays as it was, so a refusal does not prolong settledText.
    if (event.property == None) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++refusedPastes_;
        changed_.notify_all();
        return;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units: 0x1000000 of them allow 64 MiB in one read.
    XGetWindowProperty(display_, window_, event.property, 0, 0x1000000, False, AnyPropertyType, &type, &format,
                       &count, &after, &data);
    std::lock_guard<std::mutex> lock(mutex_);
    // With format 8, count is in bytes. Data of another format adds no text but still counts as a
    // paste.
    if (data != nullptr && format == 8) text_.append(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    ++pastes_;
    lastKey_ = std::chrono::steady_clock::now();
    changed_.notify_all();
}

int TestWindow::pastes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pastes_;
}

int TestWindow::refusedPastes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return refusedPastes_;
}

// Returns a copy, which the caller can keep while the event thread goes on appending.
std::string TestWindow::text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

std::vector<ReceivedKey> TestWindow::keys() {
    std::lock_guard<std::mutex> lock(mutex_);
    return keys_;
}

int TestWindow::presses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return presses_;
}

int TestWindow::releases() {
    std::lock_guard<std::mutex> lock(mutex_);
    return releases_;
}

int TestWindow::endKeys() {
    std::lock_guard<std::mutex> lock(mutex_);
    return endKeys_;
}

// The times of the last key and click and the Ctrl+A state are left alone.
void TestWindow::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.clear();
    keys_.clear();
    presses_ = releases_ = endKeys_ = pastes_ = refusedPastes_ = 0;
}

// The condition is tried before the deadline is looked at, so it runs at least once even with a
// timeout of zero.
bool TestWindow::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition takes the lock itself, through the accessors.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock<std::mutex> lock(mutex_);
        // A change between the check and this wait gives no wakeup; the 10 ms limit makes sure it
        // is noticed soon after.
        changed_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

// Each key press or paste restarts the quiet time, and there is no upper limit. With 300 ms the
// check runs about every 100 ms: after a last key at 250 ms, the one at 500 ms goes on and the one
// at 600 ms returns. Events not yet handled do not count.
std::string TestWindow::settledText(std::chrono::milliseconds quiet) {
    for (;;) {
        std::this_thread::sleep_for(quiet / 3);
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::chrono::steady_clock::now() - lastKey_ >= quiet) return text_;
    }
}
