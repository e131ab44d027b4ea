#!/usr/bin/env python3
"""A GTK3 chat client stand-in: a window at the screen's top-left corner with
the messages as bubbles (selectable labels: a triple click selects one, Ctrl+C
copies it; incoming ones on the left, sent ones on the right) above an input
entry. Incoming messages arrive as files in INBOX (NNNNNN.msg, as the chat
server's); Enter sends the entry's text. The transcript and the event log have
the chat page's formats ("ready probe=X,Y input=X,Y ...", "appear", "send").
--ctrl-enter: only Ctrl+Enter sends, Enter does nothing.

    gtk_chat.py INBOX TRANSCRIPT EVENTS [--ctrl-enter]

Run with the system's Python (PyGObject).
"""

import sys
import time
from pathlib import Path

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

import chat_server  # noqa: E402

WIDTH, HEIGHT = 800, 600
MARGIN, SIDE, BOTTOM, INSET = 6, 16, 16, 5
CSS = b"""
.chat { background-color: #EDEDED; }
label.in { background-color: #FFFFFF; color: #000000; padding: 10px 14px; }
label.out { background-color: #0099FF; color: #FFFFFF; padding: 10px 14px; }
"""
INBOX_POLL_MS = 10


class Chat:
    def __init__(self, inbox, transcript, events, ctrl_enter):
        self.room = chat_server.ChatRoom(inbox=Path(inbox), transcript=Path(transcript), events=Path(events))
        self.ctrl_enter = ctrl_enter
        provider = Gtk.CssProvider()
        provider.load_from_data(CSS)
        Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), provider,
                                                 Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
        self.window = Gtk.Window(title="Tessuvo GTK chat")
        self.window.set_default_size(WIDTH, HEIGHT)
        self.window.move(0, 0)
        layout = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
        self.area = Gtk.EventBox()
        self.area.get_style_context().add_class("chat")
        self.area.set_vexpand(True)
        self.messages = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, valign=Gtk.Align.END)
        self.messages.set_margin_bottom(BOTTOM)
        self.area.add(self.messages)
        self.entry = Gtk.Entry()
        self.entry.set_margin_top(12)
        self.entry.set_margin_bottom(12)
        self.entry.set_margin_start(SIDE)
        self.entry.set_margin_end(SIDE)
        layout.pack_start(self.area, True, True, 0)
        layout.pack_start(self.entry, False, False, 0)
        self.window.add(layout)
        self.entry.connect("key-press-event", self.key_pressed)
        # What reached the entry, for the harness to tell a lost key from a lost paste.
        self.entry.connect("paste-clipboard", lambda entry: self.record("paste", ""))
        self.entry.connect("focus-in-event", lambda *_: self.record("entry-focus", "") and False)
        self.entry.connect("activate", lambda entry: None if self.ctrl_enter else self.send())
        self.window.connect("destroy", Gtk.main_quit)
        self.window.connect("focus-out-event", lambda *_: self.record("window-focus-out", "") and False)
        self.window.connect("focus-in-event", lambda *_: self.record("window-focus-in", "") and False)
        self.window.connect("button-press-event", lambda window, event: self.record(
            "button", f"{event.x_root:.0f},{event.y_root:.0f} {event.type.value_nick}") and False)
        self.entry.connect("key-press-event", lambda entry, event: self.record(
            "key", Gdk.keyval_name(event.keyval) or str(event.keyval)) and False)
        self.window.show_all()
        GLib.timeout_add(500, self.ready)

    def record(self, kind, detail):
        chat_server.record_event(self.room, time.time() * 1000, None, kind, detail)

    def add(self, text, incoming):
        label = Gtk.Label(label=text, xalign=0, selectable=incoming, wrap=True, max_width_chars=50)
        label.get_style_context().add_class("in" if incoming else "out")
        label.set_halign(Gtk.Align.START if incoming else Gtk.Align.END)
        for set_margin, value in ((label.set_margin_top, MARGIN), (label.set_margin_bottom, MARGIN),
                                  (label.set_margin_start, SIDE), (label.set_margin_end, SIDE)):
            set_margin(value)
        self.messages.pack_start(label, False, False, 0)
        label.show()
        # The oldest go once the list outgrows its area: a longer list would
        # make the window (with no window manager to hold it) grow, and the
        # entry would move away from the calibrated input point. A real client
        # scrolls them out of sight.
        room = self.area.get_allocated_height() - BOTTOM
        children = self.messages.get_children()
        while len(children) > 1 and sum(child.get_preferred_height()[1] for child in children) > room:
            self.messages.remove(children.pop(0))

    def send(self):
        text = self.entry.get_text()
        self.entry.set_text("")
        if text == "":
            return  # an empty box sends nothing
        self.add(text, False)
        self.after_paint(lambda: self.record("send", text))

    def key_pressed(self, entry, event):
        if event.state & Gdk.ModifierType.CONTROL_MASK and Gdk.keyval_to_lower(event.keyval) == Gdk.KEY_v:
            self.record("paste-key", "")
        if event.keyval not in (Gdk.KEY_Return, Gdk.KEY_KP_Enter) or not self.ctrl_enter:
            return False
        if event.state & Gdk.ModifierType.CONTROL_MASK:
            self.send()
        return True

    def after_paint(self, callback):
        # The bubble is on the screen once the frame after it was drawn.
        def drawn(*_):
            GLib.timeout_add(20, lambda: callback() and False)
            return False
        GLib.idle_add(drawn, priority=GLib.PRIORITY_LOW)

    def poll_inbox(self):
        try:
            names = sorted(p for p in self.room.inbox.iterdir() if p.suffix == ".msg")
        except OSError:
            return True
        for path in names:
            text = path.read_bytes().decode("utf-8", "replace")
            path.unlink()
            self.add(text, True)
            self.after_paint(lambda text=text: self.record("appear", text))
        return True

    def ready(self):
        # With no window manager, GDK gives the window the X focus itself, as
        # Chromium does: keys then reach it wherever the pointer is.
        self.window.get_window().focus(Gdk.CURRENT_TIME)
        origin = self.window.get_window().get_origin()
        area = self.area.get_allocation()
        box = self.entry.get_allocation()
        probe = (origin.x + area.x + SIDE + INSET, origin.y + area.y + area.height - BOTTOM - MARGIN - INSET)
        point = (origin.x + box.x + box.width // 2, origin.y + box.y + box.height // 2)
        self.record("ready", f"probe={probe[0]},{probe[1]} input={point[0]},{point[1]} bubble=#FFFFFF "
                             f"background=#EDEDED sent=#0099FF")
        GLib.timeout_add(INBOX_POLL_MS, self.poll_inbox)
        return False


def main():
    inbox, transcript, events = sys.argv[1:4]
    Chat(inbox, transcript, events, "--ctrl-enter" in sys.argv[4:])
    Gtk.main()


if __name__ == "__main__":
    main()
