// The turn between instances on one Wayland desktop, keyed by the socket the
// display resolves to (the same compositor by any of its names: a relative
// WAYLAND_DISPLAY and its absolute path give the same key).
#include "desktop/desktop_turn.h"

#include <climits>
#include <cstdlib>

#include "clipboard_service.h"
#include "compositor_probe.h"
#include "desktop_key.h"
#include "socket_turn.h"
#include "virtual_keyboard.h"

std::string WaylandDesktopKey() {
    std::string path = WaylandSocketPath();
    char resolved[PATH_MAX];
    if (!path.empty() && realpath(path.c_str(), resolved) != nullptr) path = resolved;
    return KeyThatFits("wayland:" + path);
}

// The virtual keyboard comes with joining, long before the first key: the seat
// has a keyboard from then on, for the whole run.
bool JoinDesktop() {
    UseKeymap({});
    return JoinDesktopOfKey(WaylandDesktopKey());
}

DesktopTurn TakeDesktopTurn(std::uint32_t limitMilliseconds) {
    return TakeDesktopTurnOfKey(WaylandDesktopKey(), limitMilliseconds);
}

void GiveBackDesktopTurn(DesktopTurn& turn) {
    if (turn.held == 0) return;
    // The next instance's copy must find the placeholder, not a reply that
    // waits for the chat client to finish reading it.
    if (OthersOnTheDesktop(WaylandDesktopKey())) WaitForDeferredClipboardText();
    ReleaseDesktopTurn(turn);
}
