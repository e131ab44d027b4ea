#pragma once
// Round trips through the client that receives the typing. A client answers
// _NET_WM_PING from its event loop, so its answer proves that it has read
// every event sent before the ping, keyboard mapping changes included.
#include <X11/Xlib.h>

#include <chrono>
#include <vector>

// The focused top-level window and every other top-level window of the same
// process (_NET_WM_PID) that lists _NET_WM_PING in WM_PROTOCOLS. Chromium
// reads the keymap on a second connection whose leader window is one of them.
std::vector<Window> FindPingTargets(Display* display);
// How a round of pings went. busy: a window that has answered before did
// not answer in time, so its client is stalled rather than deaf to pings.
struct PingRound {
    bool answered;
    bool busy;
};
// Pings every target and waits for all answers: at most firstLimit for a
// window that has never answered, up to knownLimit for one that has (a busy
// client answers late, and typing on before it has read the keymap would go
// wrong).
PingRound PingTargets(Display* display, const std::vector<Window>& targets,
                      std::chrono::milliseconds knownLimit = std::chrono::milliseconds(1000),
                      std::chrono::milliseconds firstLimit = std::chrono::milliseconds(100));
// "[WARNING]聊天窗口长时间无响应 回复未发送" on standard error, unless said
// since the client last answered a ping.
void WarnStalledClientOnce();
