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

For the focus case it can play a window that takes the focus: after every
Ctrl+C (seen as raw key events, the moment the server delivers it) it gives
that window the focus, and a click inside a given rectangle (the chat's input
box) then leaves the focus where it is. The Ctrl+C of a copy gesture comes at
least 100 ms before the responder's click into the input box, so right after
that click the window still has the focus; a click anywhere else moves it as
usual, so the next copy gesture's Ctrl+C reaches the chat window.

Commands, one a line on standard input, each answered with "ok" once the
server has carried it out:
  focus WINDOW                          gives WINDOW (a decimal or 0x id) the focus
  steal-on-copy WINDOW X Y WIDTH HEIGHT WINDOW takes the focus after every Ctrl+C
  steal off                             no more
Each theft is logged on standard error: "focus to WINDOW at EPOCH_MS".

    window_manager.py     (DISPLAY names the display; prints "ready" first)

Needs python3-xlib.
"""

import os
import select
import sys
import time

from Xlib import XK, X, Xatom, display
from Xlib.error import XError
from Xlib.ext import xinput
from Xlib.protocol import rq

# The start of an XI2 raw key event: enough for the key code.
_RAW_KEY = rq.Struct(rq.Card16("deviceid"), rq.Card32("time"), rq.Card32("detail"))


def _advertise(d, root):
    """The root properties by which Chromium knows that a window manager runs."""
    atom = d.intern_atom
    check = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
    for window in (root, check):
        window.change_property(atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW, 32, [check.id])
    check.change_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, b"tessuvo window manager stand-in")
    root.change_property(atom("_NET_SUPPORTED"), Xatom.ATOM, 32,
                         [atom("_NET_SUPPORTING_WM_CHECK"), atom("_NET_ACTIVE_WINDOW"), atom("_NET_WM_STATE")])


def _watch_keys(d, root):
    opcode = d.query_extension("XInputExtension").major_opcode
    for kind in (xinput.RawKeyPress, xinput.RawKeyRelease):
        d.ge_add_event_data(opcode, kind, _RAW_KEY)
    root.xinput_select_events([(xinput.AllMasterDevices, xinput.RawKeyPressMask | xinput.RawKeyReleaseMask)])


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


def _focus(d, root, window):
    d.set_input_focus(d.create_resource_object("window", window), X.RevertToParent, X.CurrentTime)
    _regrab(d, root)


def _command(d, root, line, state):
    words = line.split()
    if len(words) == 2 and words[0] == "focus":
        _focus(d, root, int(words[1], 0))
    elif len(words) == 6 and words[0] == "steal-on-copy":
        window, x, y, width, height = (int(word, 0) for word in words[1:])
        state["thief"] = (window, (x, y, x + width, y + height))
    elif words == ["steal", "off"]:
        state["thief"] = None
    else:
        return f"unknown command {line!r}"
    return "ok"


def _click(d, root, event, state):
    # The grab was on a top-level window without the focus: event.window.
    thief = state["thief"]
    left, top, right, bottom = thief[1] if thief else (0, 0, 0, 0)
    if not (left <= event.root_x < right and top <= event.root_y < bottom):
        d.set_input_focus(event.window, X.RevertToParent, X.CurrentTime)
    # The focus first, then the click goes on to the window as if never grabbed.
    d.allow_events(X.ReplayPointer, X.CurrentTime)
    _regrab(d, root)


def _key(d, root, event, state):
    pressed = event.evtype == xinput.RawKeyPress
    if event.data["detail"] in state["control_keys"]:
        state["control_down"] = pressed
    elif pressed and state["control_down"] and event.data["detail"] == state["c_key"] and state["thief"]:
        window = state["thief"][0]
        _focus(d, root, window)
        print(f"focus to {window:#x} at {time.time() * 1000:.1f}", file=sys.stderr, flush=True)


def main():
    d = display.Display()
    # A window that went away between two requests is no concern of ours.
    d.set_error_handler(lambda *args: None)
    root = d.screen().root
    _advertise(d, root)
    _watch_keys(d, root)
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    state = {"thief": None, "control_down": False, "c_key": d.keysym_to_keycode(XK.XK_c),
             "control_keys": {d.keysym_to_keycode(XK.XK_Control_L), d.keysym_to_keycode(XK.XK_Control_R)}}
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
            elif getattr(event, "evtype", None) in (xinput.RawKeyPress, xinput.RawKeyRelease):
                _key(d, root, event, state)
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
