#!/usr/bin/env python3
"""The operator copying a text of their own just as the responder puts its
reply on the clipboard. Watches the CLIPBOARD's owner (XFixes); once armed
(a line "arm" on standard input), it waits for the chat client's copy (an
owner whose X client is the chat window's), then lets the responder's next
SKIP ownerships pass (the placeholder after its read) and takes the
clipboard DELAY ms after the one that follows (the reply), with TEXT; then
it is disarmed. Prints "ready" at the start, "armed" for each arm, and
"took MS" (ms after the responder's ownership) each time it took the
clipboard. Serves TEXT through GTK3 until another program takes the
clipboard.

    operator_clipboard.py CHAT_WINDOW_ID TEXT [--delay-ms 5] [--skip 1]

Run with the system's Python (PyGObject); DISPLAY names the display.
"""

import argparse
import ctypes
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

# X resource ids: the bits above the mask name the client that made them.
RESOURCE_MASK = 0x1FFFFF


class SelectionNotify(ctypes.Structure):
    # XFixesSelectionNotifyEvent
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("subtype", ctypes.c_int),
                ("owner", ctypes.c_ulong), ("selection", ctypes.c_ulong), ("timestamp", ctypes.c_ulong),
                ("selection_timestamp", ctypes.c_ulong)]


class Watcher:
    def __init__(self, chat_window, text, delay_ms, skip):
        self.x = ctypes.CDLL("libX11.so.6")
        self.fixes = ctypes.CDLL("libXfixes.so.3")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.fixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                    ctypes.POINTER(ctypes.c_int)]
        self.fixes.XFixesSelectSelectionInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                                          ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("cannot open the display")
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.fixes.XFixesQueryExtension(self.display, ctypes.byref(event_base), ctypes.byref(error_base)):
            raise SystemExit("no XFixes")
        self.notify_type = event_base.value  # XFixesSelectionNotify
        clipboard = self.x.XInternAtom(self.display, b"CLIPBOARD", 0)
        self.fixes.XFixesSelectSelectionInput(self.display, self.x.XDefaultRootWindow(self.display), clipboard, 1)
        self.x.XFlush(self.display)
        self.chat_client = chat_window & ~RESOURCE_MASK
        self.text, self.delay_ms, self.skip = text, delay_ms, skip
        self.state = "idle"  # idle, chat-copy (armed, waiting for the client's copy), responder
        self.passed = 0
        self.clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)

    def on_x(self, *_):
        event = ctypes.create_string_buffer(256)
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, event)
            notify = SelectionNotify.from_buffer(event)
            if notify.type == self.notify_type and notify.owner:
                self.owner_changed(notify.owner)
        return True

    def owner_changed(self, owner):
        by_chat = owner & ~RESOURCE_MASK == self.chat_client
        if self.state == "chat-copy" and by_chat:
            self.state, self.passed = "responder", 0
        elif self.state == "responder" and not by_chat:
            if self.passed < self.skip:
                self.passed += 1
                return
            self.state = "idle"
            seen = time.monotonic()
            GLib.timeout_add(self.delay_ms, self.take, seen)

    def take(self, seen):
        self.clipboard.set_text(self.text, -1)
        print(f"took {(time.monotonic() - seen) * 1000:.1f}", flush=True)
        return False

    def on_stdin(self, channel, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        if line.strip() == "arm":
            self.state = "chat-copy"
            print("armed", flush=True)
        return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("chat_window", type=lambda value: int(value, 0))
    parser.add_argument("text")
    parser.add_argument("--delay-ms", type=int, default=5)
    parser.add_argument("--skip", type=int, default=1)
    args = parser.parse_args()
    watcher = Watcher(args.chat_window, args.text, args.delay_ms, args.skip)
    GLib.io_add_watch(watcher.x.XConnectionNumber(watcher.display), GLib.IO_IN, watcher.on_x)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, watcher.on_stdin)
    print("ready", flush=True)
    Gtk.main()


if __name__ == "__main__":
    main()
