#!/usr/bin/env python3
"""A window manager stand-in for the decoy cases: a desktop on which the
keyboard focus moves only as a window manager moves it.

It tells Chromium that a window manager runs (_NET_SUPPORTING_WM_CHECK and
_NET_SUPPORTED on the root), so that Chromium leaves the focus alone instead
of taking it itself when it maps and when it is clicked; and it gives the
focus to the top-level window a left click lands on, as click-to-focus window
managers do: a click on a window without the focus is grabbed synchronously,
so pointer and keyboard wait until the focus has moved and keys typed right
after the click reach the window clicked. Clicks on the window with the focus
are not grabbed and pass at once. Windows are neither framed nor moved.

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
from Xlib.error import XError


def _advertise(d, root):
    """The root properties by which Chromium knows that a window manager runs."""
    atom = d.intern_atom
    check = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
    for window in (root, check):
        window.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
    check.change_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, b"tessuvo window manager stand-in")
    root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32,
                         [atom("_NET_SUPPORTING_WM_CHECK"), atom("_NET_ACTIVE_WINDOW"), atom("_NET_WM_STATE")])


def _focused_top_level(d, root):
    window = d.get_input_focus().focus
    while hasattr(window, "id") and window.id != root.id:
        parent = window.query_tree().parent
        if parent.id == root.id:
            return window.id
        window = parent
    return None


def _regrab(d, root):
    """A synchronous grab of the left button on every mapped top-level window
    but the one with the focus."""
    try:
        focused = _focused_top_level(d, root)
        windows = [(window, window.get_attributes()) for window in root.query_tree().children]
    except XError:
        # A window went away meanwhile; its DestroyNotify brings us here again.
        return
    for window, attributes in windows:
        if attributes.map_state != X.IsViewable or attributes.override_redirect:
            continue
        if window.id == focused:
            window.ungrab_button(1, X.AnyModifier)
        else:
            window.grab_button(1, X.AnyModifier, False, X.ButtonPressMask, X.GrabModeSync, X.GrabModeSync,
                               X.NONE, X.NONE)
    d.sync()


def _command(d, root, line, state):
    words = line.split()
    if len(words) == 2 and words[0] == "focus":
        d.set_input_focus(d.create_resource_object("window", int(words[1], 0)), X.RevertToParent, X.CurrentTime)
    elif len(words) == 2 and words[0] == "click-focus" and words[1] in ("on", "off"):
        state["click_focus"] = words[1] == "on"
    else:
        return f"unknown command {line!r}"
    _regrab(d, root)
    return "ok"


def _click(d, root, event, state):
    # The grab was on a top-level window without the focus: event.window.
    if state["click_focus"]:
        d.set_input_focus(event.window, X.RevertToParent, X.CurrentTime)
    # The focus first, then the click goes on to the window as if never grabbed.
    d.allow_events(X.ReplayPointer, X.CurrentTime)
    _regrab(d, root)


def main():
    d = display.Display()
    # A window that went away between two requests is no concern of ours.
    d.set_error_handler(lambda *args: None)
    root = d.screen().root
    _advertise(d, root)
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    state = {"click_focus": True}
    _regrab(d, root)
    print("ready", flush=True)
    pending = b""
    while True:
        while d.pending_events():
            event = d.next_event()
            if event.type == X.ButtonPress:
                _click(d, root, event, state)
            elif event.type in (X.MapNotify, X.UnmapNotify, X.DestroyNotify):
                _regrab(d, root)
        readable, _, _ = select.select([d.fileno(), sys.stdin.fileno()], [], [])
        if sys.stdin.fileno() in readable:
            chunk = os.read(sys.stdin.fileno(), 4096)
            if not chunk:
                return 0
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                print(_command(d, root, line.decode("utf-8", "replace"), state), flush=True)


if __name__ == "__main__":
    sys.exit(main())
