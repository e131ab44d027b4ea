#!/usr/bin/env python3
"""A window manager stand-in for the decoy cases: a desktop on which the
keyboard focus moves only as a window manager moves it.

It tells Chromium that a window manager runs (_NET_SUPPORTING_WM_CHECK and
_NET_SUPPORTED on the root), so that Chromium leaves the focus alone instead
of taking it itself when it maps and when it is clicked; and it gives the
focus to the top-level window a left click lands on, as click-to-focus window
managers do. The click is grabbed synchronously: pointer and keyboard wait
until the focus has moved, so keys typed right after a click reach the window
clicked. Windows are neither framed nor moved.

Commands, one a line on standard input, each answered with "ok" once the
server has carried it out:
  focus WINDOW          gives WINDOW (a decimal or 0x id) the focus
  click-focus on|off    whether a click moves the focus

    window_manager.py     (DISPLAY names the display; prints "ready" first)

Needs python3-xlib.
"""

import os
import select
import sys

from Xlib import X, Xatom, display


def _advertise(d, root):
    """The root properties by which Chromium knows that a window manager runs."""
    atom = d.intern_atom
    check = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
    for window in (root, check):
        window.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
    check.change_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, b"tessuvo window manager stand-in")
    root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32,
                         [atom("_NET_SUPPORTING_WM_CHECK"), atom("_NET_ACTIVE_WINDOW"), atom("_NET_WM_STATE")])


def _command(d, line, state):
    words = line.split()
    if len(words) == 2 and words[0] == "focus":
        d.set_input_focus(d.create_resource_object("window", int(words[1], 0)), X.RevertToParent, X.CurrentTime)
    elif len(words) == 2 and words[0] == "click-focus" and words[1] in ("on", "off"):
        state["click_focus"] = words[1] == "on"
    else:
        return f"unknown command {line!r}"
    d.sync()
    return "ok"


def _click(d, event, state):
    # event.child is the child of the root under the pointer: the top-level window.
    if state["click_focus"] and event.child != X.NONE:
        d.set_input_focus(event.child, X.RevertToParent, X.CurrentTime)
    # The focus first, then the click goes on to the window as if never grabbed.
    d.allow_events(X.ReplayPointer, X.CurrentTime)
    d.sync()


def main():
    d = display.Display()
    root = d.screen().root
    _advertise(d, root)
    root.grab_button(1, X.AnyModifier, False, X.ButtonPressMask, X.GrabModeSync, X.GrabModeSync, X.NONE, X.NONE)
    d.sync()
    state = {"click_focus": True}
    print("ready", flush=True)
    pending = b""
    while True:
        while d.pending_events():
            event = d.next_event()
            if event.type == X.ButtonPress:
                _click(d, event, state)
        readable, _, _ = select.select([d.fileno(), sys.stdin.fileno()], [], [])
        if sys.stdin.fileno() in readable:
            chunk = os.read(sys.stdin.fileno(), 4096)
            if not chunk:
                return 0
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                print(_command(d, line.decode("utf-8", "replace"), state), flush=True)


if __name__ == "__main__":
    sys.exit(main())
