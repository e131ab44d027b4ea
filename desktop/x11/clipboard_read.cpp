// Reads CLIPBOARD as UTF8_STRING, or as STRING (Latin-1) from owners that
// offer no UTF-8, with INCR transfers for large texts. Every owner on the
// display may answer anything, so a read is bounded in size and in time as a
// whole, every wait for the owner is bounded, and a failed read leaves nothing
// behind: its window, with the property and the event selection, is replaced.
#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "clipboard_owner.h"
#include "desktop/clipboard.h"
#include "text_conversion.h"
#include "x_connection.h"

namespace {
enum class Conversion { text, refused, unanswered, tooLarge, timedOut };

// What an owner answered: its bytes and the type and format it gave them.
struct Answer {
    Atom type = None;
    int format = 0;
    std::string bytes;
};

struct ReadAtoms {
    Atom clipboard, utf8String, incr, property;
};

using Clock = std::chrono::steady_clock;
}  // namespace

// The owner's answer to a request, and each INCR piece, must come within this.
static constexpr auto answerLimit = std::chrono::milliseconds(1000);
// The whole read, from the request to the last piece.
static constexpr auto readLimit = std::chrono::milliseconds(3000);
// The largest text a read takes, in the bytes the owner sends (the Linux
// edition's message limit): far above any chat message, and small enough that
// the read, its conversion and the reply stay within a few hundred MiB.
static constexpr std::size_t textLimit = 32u << 20;
// A property is fetched in pieces of this many 32-bit units (4 MiB), so that
// Xlib never holds more than one piece besides the text.
static constexpr long fetchUnits = 1L << 20;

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

// The window that receives the clipboard's text. Replaced after a failed read,
// so that a late answer to it cannot be taken for a later one, and so that an
// owner that goes on sending finds no window: destroying it deletes the
// property and ends the event selection.
static Window requestorWindow(Display* display, bool replace) {
    static Window window = None;
    if (replace && window != None) {
        XDestroyWindow(display, window);
        XSync(display, False);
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
            // An owner that floods the window must not keep the read going.
            if (Clock::now() >= deadline) return false;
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

// One XGetWindowProperty from offset (in 32-bit units): sets the type and the
// format, appends the items (8-bit ones as bytes, 32-bit ones as longs, 16-bit
// ones not at all: no text comes in them) and tells how many bytes are left.
static bool getProperty(Display* display, Window window, Atom property, long offset, long length, Answer& answer,
                        unsigned long& after) {
    unsigned long count = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, window, property, offset, length, False, AnyPropertyType, &answer.type,
                                    &answer.format, &count, &after, &data);
    bool found = status == Success && answer.type != None;
    if (found && data != nullptr && answer.format == 8) answer.bytes.append(reinterpret_cast<const char*>(data), count);
    if (found && data != nullptr && answer.format == 32) {
        answer.bytes.append(reinterpret_cast<const char*>(data), count * sizeof(long));
    }
    if (data != nullptr) XFree(data);
    return found;
}

static Conversion fetchProperty(Display* display, Window window, Atom property, std::size_t room,
                                Clock::time_point deadline, Answer& answer) {
    // The first request asks for nothing but the type, the format and the size.
    unsigned long size = 0;
    if (!getProperty(display, window, property, 0, 0, answer, size)) return Conversion::refused;
    if (answer.format == 32) {
        // An INCR answer's one item, the size of the text.
        unsigned long after = 0;
        return getProperty(display, window, property, 0, 1, answer, after) ? Conversion::text : Conversion::refused;
    }
    if (answer.format != 8) return Conversion::text;  // no text: the caller refuses it
    if (size > room) return Conversion::tooLarge;
    answer.bytes.reserve(size);
    for (long offset = 0;; offset += fetchUnits) {
        unsigned long after = 0;
        if (!getProperty(display, window, property, offset, fetchUnits, answer, after) || answer.format != 8) {
            return Conversion::refused;
        }
        if (answer.bytes.size() + after > room) return Conversion::tooLarge;  // it grew while it was read
        if (after == 0) return Conversion::text;
        if (Clock::now() >= deadline) return Conversion::timedOut;
    }
}

// Takes the property's value off the window and deletes it: refused when there
// is none, tooLarge past room bytes.
static Conversion takeProperty(Display* display, Window window, Atom property, std::size_t room,
                               Clock::time_point deadline, Answer& answer) {
    answer = Answer();
    Conversion outcome = fetchProperty(display, window, property, room, deadline, answer);
    // Sent at once: the deletion asks an INCR owner for its next piece, and
    // nothing of the text stays on the server after the read.
    XDeleteProperty(display, window, property);
    XFlush(display);
    if (outcome != Conversion::text) answer.bytes = std::string();
    return outcome;
}

// Text comes as UTF8_STRING or STRING in 8-bit items; anything else is refused.
static bool isText(Display* display, const Answer& answer) {
    return answer.format == 8 && (answer.type == atomsOf(display).utf8String || answer.type == XA_STRING);
}

static Conversion readIncrementally(Display* display, Window window, Clock::time_point deadline, Answer& answer) {
    const ReadAtoms& atoms = atomsOf(display);
    long announced = 0;
    if (answer.bytes.size() == sizeof announced) std::memcpy(&announced, answer.bytes.data(), sizeof announced);
    // The announced size is a lower bound of the text's.
    if (announced < 0 || static_cast<unsigned long>(announced) > textLimit) return Conversion::tooLarge;
    answer = Answer();
    answer.bytes.reserve(static_cast<std::size_t>(announced));
    for (;;) {
        XEvent event;
        auto newValue = [&](const XEvent& candidate) {
            return candidate.type == PropertyNotify && candidate.xproperty.window == window &&
                   candidate.xproperty.atom == atoms.property && candidate.xproperty.state == PropertyNewValue;
        };
        if (!waitForEvent(display, std::min(Clock::now() + answerLimit, deadline), newValue, event)) {
            return Conversion::timedOut;
        }
        Answer piece;
        Conversion taken =
            takeProperty(display, window, atoms.property, textLimit - answer.bytes.size(), deadline, piece);
        if (taken == Conversion::refused) continue;
        if (taken != Conversion::text) return taken;
        if (!isText(display, piece)) return Conversion::refused;
        if (piece.bytes.empty()) return Conversion::text;
        answer.type = piece.type;
        answer.format = piece.format;
        answer.bytes += piece.bytes;
    }
}

static Conversion convert(Display* display, Window window, Atom target, Clock::time_point deadline,
                          Answer& answer) {
    const ReadAtoms& atoms = atomsOf(display);
    XConvertSelection(display, atoms.clipboard, target, atoms.property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    auto notified = [&](const XEvent& candidate) {
        return candidate.type == SelectionNotify && candidate.xselection.requestor == window &&
               candidate.xselection.selection == atoms.clipboard && candidate.xselection.target == target;
    };
    if (!waitForEvent(display, std::min(Clock::now() + answerLimit, deadline), notified, event)) {
        return Clock::now() >= deadline ? Conversion::timedOut : Conversion::unanswered;
    }
    if (event.xselection.property == None) return Conversion::refused;
    Conversion taken = takeProperty(display, window, atoms.property, textLimit, deadline, answer);
    if (taken != Conversion::text) return taken;
    if (answer.type == atoms.incr && answer.format == 32) return readIncrementally(display, window, deadline, answer);
    return isText(display, answer) ? Conversion::text : Conversion::refused;
}

static const char* failureText(Conversion outcome) {
    switch (outcome) {
        case Conversion::unanswered:
            return "无法打开剪贴板";
        case Conversion::tooLarge:
            return "剪贴板文本过大";
        case Conversion::timedOut:
            return "读取剪贴板超时";
        default:
            return "剪贴板内容非文本格式";
    }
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
        result.message = CopiedMessageOf(std::move(text));
        return result;
    }
    const ReadAtoms& atoms = atomsOf(display);
    if (XGetSelectionOwner(display, atoms.clipboard) == None) {
        result.message = "剪贴板内容非文本格式";
        return result;
    }
    const Clock::time_point deadline = Clock::now() + readLimit;
    Window window = requestorWindow(display, false);
    Answer answer;
    Conversion outcome = convert(display, window, atoms.utf8String, deadline, answer);
    if (outcome == Conversion::refused) outcome = convert(display, window, XA_STRING, deadline, answer);
    if (outcome != Conversion::text) {
        answer = Answer();
        requestorWindow(display, true);
        result.message = failureText(outcome);
        return result;
    }
    result.success = true;
    if (answer.type == XA_STRING) {
        result.message = CopiedMessageOf(Latin1ToUtf8(answer.bytes));
    } else {
        result.message = CopiedMessageOf(std::move(answer.bytes));
    }
    return result;
}

