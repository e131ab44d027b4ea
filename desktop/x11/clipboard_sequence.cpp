// The clipboard's change count, from XFixes: the server tells a connection of
// our own of every new CLIPBOARD owner (another program's copy, our own
// write, the same owner taking it again) and of an owner that went away. The
// connection is used for nothing else, so no other reader can take these
// events off its queue before they are counted.
#include <X11/extensions/Xfixes.h>

#include "desktop/clipboard.h"
#include "x_connection.h"

namespace {
struct SequenceWatch {
    Display* display = nullptr;
    int eventBase = 0;
    bool usable = false;
    std::uint64_t count = 1;  // 0 is kept for "cannot tell"
};
}  // namespace

static bool startWatching(SequenceWatch& watch) {
    watch.display = OpenThreadConnection();
    if (watch.display == nullptr) return false;
    int errorBase = 0;
    if (!XFixesQueryExtension(watch.display, &watch.eventBase, &errorBase)) return true;
    Atom clipboard = XInternAtom(watch.display, "CLIPBOARD", False);
    XFixesSelectSelectionInput(watch.display, DefaultRootWindow(watch.display), clipboard,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    watch.usable = true;
    return true;
}

std::uint64_t GetClipboardSequence() {
    static SequenceWatch watch;
    // No display yet: the next call tries again. No XFixes: never, it will not appear.
    if (watch.display == nullptr && !startWatching(watch)) return 0;
    if (!watch.usable) return 0;
    // The round trip brings in every event the server sent before it.
    XSync(watch.display, False);
    while (XPending(watch.display) > 0) {
        XEvent event;
        XNextEvent(watch.display, &event);
        if (event.type == watch.eventBase + XFixesSelectionNotify) ++watch.count;
    }
    return watch.count;
}
