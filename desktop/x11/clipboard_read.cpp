// Reads CLIPBOARD as UTF8_STRING, or as STRING (Latin-1) from owners that
// offer no UTF-8, with INCR transfers for large texts. Every wait for the
// owner is bounded, so an owner that never answers cannot stop the program.
#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>

#include "clipboard_owner.h"
#include "desktop/clipboard.h"
#include "text_conversion.h"
#include "x_connection.h"

namespace {
enum class Conversion { text, refused, timedOut };

// What an owner answered: its bytes and the type it gave them.
struct Answer {
    Atom type = None;
    std::string bytes;
};

struct ReadAtoms {
    Atom clipboard, utf8String, incr, property;
};

using Clock = std::chrono::steady_clock;
}  // namespace

static constexpr auto answerLimit = std::chrono::milliseconds(1000);

static const ReadAtoms& atomsOf(Display* display) {
    static const ReadAtoms atoms = [display] {
        char* names[] = {const_cast<char*>("CLIPBOARD"), const_cast<char*>("UTF8_STRING"),
                         const_cast<char*>("INCR"), const_cast<char*>("_TESSUVO_CLIPBOARD")};
        Atom interned[4] = {};
        XInternAtoms(display, names, 4, False, interned);
        return ReadAtoms{interned[0], interned[1], interned[2], interned[3]};
    }();
    return atoms;
}

// The window that receives the clipboard's text. Replaced after a read that
// timed out, so that a late answer to it cannot be taken for a later one.
static Window requestorWindow(Display* display, bool replace) {
    static Window window = None;
    if (replace && window != None) {
        XDestroyWindow(display, window);
        window = None;
    }
    if (window == None) {
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display, window, PropertyChangeMask);
    }
    return window;
}

template <typename Matches>
static bool waitForEvent(Display* display, Clock::time_point deadline, Matches matches, XEvent& event) {
    for (;;) {
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
            if (matches(event)) return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left) + 1);
    }
}

// Takes the property's value off the window (deleting it); false when there is none.
static bool takeProperty(Display* display, Window window, Atom property, Atom& type, std::string& bytes) {
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, window, property, 0, 0x10000000L, True, AnyPropertyType, &type,
                                    &format, &count, &after, &data);
    bool found = status == Success && type != None;
    if (found && data != nullptr) {
        // 32-bit items come as longs on the client side.
        std::size_t itemSize = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
        bytes.assign(reinterpret_cast<const char*>(data), count * itemSize);
    }
    if (data != nullptr) XFree(data);
    return found;
}

static Conversion readIncrementally(Display* display, Window window, Answer& answer) {
    const ReadAtoms& atoms = atomsOf(display);
    answer.bytes.clear();
    for (;;) {
        XEvent event;
        auto newValue = [&](const XEvent& candidate) {
            return candidate.type == PropertyNotify && candidate.xproperty.window == window &&
                   candidate.xproperty.atom == atoms.property && candidate.xproperty.state == PropertyNewValue;
        };
        // The limit is for each piece: a large text may take longer as a whole.
        if (!waitForEvent(display, Clock::now() + answerLimit, newValue, event)) return Conversion::timedOut;
        Atom type = None;
        std::string piece;
        if (!takeProperty(display, window, atoms.property, type, piece)) continue;
        if (piece.empty()) return Conversion::text;
        answer.type = type;
        answer.bytes += piece;
    }
}

static Conversion convert(Display* display, Window window, Atom target, Answer& answer) {
    const ReadAtoms& atoms = atomsOf(display);
    XConvertSelection(display, atoms.clipboard, target, atoms.property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    auto notified = [&](const XEvent& candidate) {
        return candidate.type == SelectionNotify && candidate.xselection.requestor == window &&
               candidate.xselection.selection == atoms.clipboard && candidate.xselection.target == target;
    };
    if (!waitForEvent(display, Clock::now() + answerLimit, notified, event)) return Conversion::timedOut;
    if (event.xselection.property == None) return Conversion::refused;
    if (!takeProperty(display, window, atoms.property, answer.type, answer.bytes)) return Conversion::refused;
    if (answer.type == atoms.incr) return readIncrementally(display, window, answer);
    return Conversion::text;
}

// The answer as UTF-8 text; false when its type is no text type (an owner may
// answer any target with the one type it has).
static bool textOf(Display* display, const Answer& answer, std::string& text) {
    if (answer.type == atomsOf(display).utf8String) {
        text = answer.bytes;
        return true;
    }
    if (answer.type == XA_STRING) {
        text = Latin1ToUtf8(answer.bytes);
        return true;
    }
    return false;
}

// As the message arrived: up to its first NUL, and without the line breaks that
// a triple-click selection adds at its end.
static std::string messageOf(std::string text) {
    std::string::size_type nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

Data GetClipboardText() {
    Data result;
    Display* display = SharedDisplay();
    if (display == nullptr) {
        result.message = "无法打开剪贴板";
        return result;
    }
    std::string text;
    if (ReadOwnClipboardText(display, text)) {
        result.success = true;
        result.message = messageOf(std::move(text));
        return result;
    }
    const ReadAtoms& atoms = atomsOf(display);
    if (XGetSelectionOwner(display, atoms.clipboard) == None) {
        result.message = "剪贴板内容非文本格式";
        return result;
    }
    Window window = requestorWindow(display, false);
    Answer answer;
    Conversion outcome = convert(display, window, atoms.utf8String, answer);
    if (outcome == Conversion::text && !textOf(display, answer, text)) outcome = Conversion::refused;
    if (outcome == Conversion::refused) {
        answer = Answer();
        outcome = convert(display, window, XA_STRING, answer);
        if (outcome == Conversion::text && !textOf(display, answer, text)) outcome = Conversion::refused;
    }
    if (outcome == Conversion::timedOut) {
        requestorWindow(display, true);
        result.message = "无法打开剪贴板";
    } else if (outcome == Conversion::refused) {
        result.message = "剪贴板内容非文本格式";
    } else {
        result.success = true;
        result.message = messageOf(std::move(text));
    }
    return result;
}

