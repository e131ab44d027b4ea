#include "client_ping.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "top_level.h"

namespace {
struct PingAtoms {
    Atom protocols = None;
    Atom ping = None;
    Atom pid = None;
};
}  // namespace

static constexpr const char* stalledClientLine = "[WARNING]聊天窗口长时间无响应 回复未发送\n\n";
// Said once while the client stays silent; an answer arms it again.
static bool stalledClientWarned = false;

void WarnStalledClientOnce() {
    if (stalledClientWarned) return;
    stalledClientWarned = true;
    std::cout << std::flush;
    std::cerr << stalledClientLine << std::flush;
}

static const PingAtoms& atomsOf(Display* display) {
    static PingAtoms atoms;
    static Display* internedFor = nullptr;
    if (internedFor != display) {
        char* names[] = {const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("_NET_WM_PING"),
                         const_cast<char*>("_NET_WM_PID")};
        Atom interned[3] = {None, None, None};
        XInternAtoms(display, names, 3, False, interned);
        atoms = PingAtoms{interned[0], interned[1], interned[2]};
        internedFor = display;
    }
    return atoms;
}

static bool processOf(Display* display, Window window, unsigned long& pid) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    int status = XGetWindowProperty(display, window, atomsOf(display).pid, 0, 1, False, XA_CARDINAL, &type,
                                    &format, &count, &after, &data);
    bool found = status == Success && type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr;
    if (found) pid = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr) XFree(data);
    return found;
}

static bool takesPing(Display* display, Window window) {
    Atom* protocols = nullptr;
    int count = 0;
    if (XGetWMProtocols(display, window, &protocols, &count) == 0) return false;
    bool takes = std::find(protocols, protocols + count, atomsOf(display).ping) != protocols + count;
    XFree(protocols);
    return takes;
}

std::vector<Window> FindPingTargets(Display* display) {
    std::vector<Window> targets;
    Window topLevel = TopLevelAncestor(display, KeyboardFocusWindow(display));
    if (topLevel == None) return targets;
    Window focused = ClientWindowOf(display, topLevel);
    if (takesPing(display, focused)) targets.push_back(focused);
    unsigned long pid = 0;
    if (!processOf(display, focused, pid)) return targets;
    for (Window child : ChildrenOf(display, DefaultRootWindow(display))) {
        Window client = child;
        unsigned long childPid = 0;
        if (!processOf(display, client, childPid)) {
            client = ClientWindowOf(display, child);
            if (client == child || !processOf(display, client, childPid)) continue;
        }
        if (childPid != pid || client == focused) continue;
        if (takesPing(display, client)) targets.push_back(client);
    }
    return targets;
}

static bool isAnswer(Display* display, const XEvent& event, long token) {
    return event.type == ClientMessage && event.xclient.message_type == atomsOf(display).protocols &&
           event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == atomsOf(display).ping &&
           event.xclient.data.l[1] == token;
}

PingRound PingTargets(Display* display, const std::vector<Window>& targets, std::chrono::milliseconds knownLimit,
                      std::chrono::milliseconds firstLimit) {
    if (targets.empty()) return PingRound{true, false};
    Window root = DefaultRootWindow(display);
    // Answers go to the root window for the window manager; this connection
    // listens there only while it waits for them.
    XSelectInput(display, root, SubstructureNotifyMask);
    // A number of our own in the timestamp field tells this round's answers
    // from late ones.
    static long lastToken = 0;
    long token = ++lastToken;
    for (Window target : targets) {
        XEvent ping{};
        ping.xclient.type = ClientMessage;
        ping.xclient.window = target;
        ping.xclient.message_type = atomsOf(display).protocols;
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = static_cast<long>(atomsOf(display).ping);
        ping.xclient.data.l[1] = token;
        ping.xclient.data.l[2] = static_cast<long>(target);
        XSendEvent(display, target, False, NoEventMask, &ping);
    }
    XFlush(display);

    // Windows that answered once; window ids are few and seldom reused.
    static std::vector<Window> answeredBefore;
    auto known = [](Window window) {
        return std::find(answeredBefore.begin(), answeredBefore.end(), window) != answeredBefore.end();
    };
    struct Waiting {
        Window window;
        std::chrono::steady_clock::time_point deadline;
        bool known;
    };
    auto start = std::chrono::steady_clock::now();
    std::vector<Waiting> waiting;
    for (Window target : targets) {
        bool answeredOnce = known(target);
        waiting.push_back(Waiting{target, start + (answeredOnce ? knownLimit : firstLimit), answeredOnce});
    }
    PingRound round{true, false};
    while (!waiting.empty()) {
        while (!waiting.empty() && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
            if (!isAnswer(display, event, token)) continue;
            auto answered = static_cast<Window>(event.xclient.data.l[2]);
            std::erase_if(waiting, [&](const Waiting& entry) { return entry.window == answered; });
            if (!known(answered)) answeredBefore.push_back(answered);
        }
        auto now = std::chrono::steady_clock::now();
        for (const Waiting& entry : waiting) {
            if (entry.deadline > now) continue;
            round.answered = false;
            round.busy = round.busy || entry.known;
        }
        std::erase_if(waiting, [&](const Waiting& entry) { return entry.deadline <= now; });
        if (waiting.empty()) break;
        auto next = std::min_element(waiting.begin(), waiting.end(), [](const Waiting& a, const Waiting& b) {
                        return a.deadline < b.deadline;
                    })->deadline;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left) + 1);
    }
    XSelectInput(display, root, NoEventMask);
    if (round.answered) stalledClientWarned = false;
    return round;
}
