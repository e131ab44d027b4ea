#pragma once
// Connections to the X server, private to desktop/x11.
#include <X11/Xlib.h>

// The exit status when the connection to the X server is lost; the process
// prints "[ERROR]与X服务器的连接已断开" on standard error first.
constexpr int XConnectionLostExitStatus = 4;

// The main thread's connection: opened on first use and kept, so that a pixel
// sample costs one round trip. Events that queued up since the last call are
// discarded (keyboard mapping changes are applied first). nullptr when no
// display can be opened; the next call tries again.
Display* SharedDisplay();
// A connection of its own for another thread; nullptr when none can be opened.
Display* OpenThreadConnection();
// The first protocol error this thread received since the last call, 0 if none.
int TakeXError();
// Sends everything queued and waits for the server to process it; true when
// no protocol error came back.
bool SyncWithoutError(Display* display);
