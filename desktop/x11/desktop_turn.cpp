// The turn between instances on one X server, keyed by its display name.
#include "desktop/desktop_turn.h"

#include <X11/Xlib.h>

#include "clipboard_owner.h"
#include "desktop_key.h"
#include "socket_turn.h"

static std::string desktopKey() {
    const char* display = XDisplayName(nullptr);
    return DesktopKeyOfDisplayName(display != nullptr ? display : "");
}

bool JoinDesktop() { return JoinDesktopOfKey(desktopKey()); }

DesktopTurn TakeDesktopTurn(std::uint32_t limitMilliseconds) {
    return TakeDesktopTurnOfKey(desktopKey(), limitMilliseconds);
}

void GiveBackDesktopTurn(DesktopTurn& turn) {
    if (turn.held == 0) return;
    // The next instance's copy must find the placeholder, not a reply that
    // waits for the chat client to finish reading it. Alone on the desktop,
    // the next pass's own read puts it back.
    if (OthersOnTheDesktop(desktopKey())) WaitForDeferredClipboardText();
    ReleaseDesktopTurn(turn);
}
