#!/usr/bin/env python3
"""A GTK3 text entry as a second chat client stand-in: a window with one
entry at the top-left corner of the screen; Enter "sends" the entry's text,
appended to TRANSCRIPT as a ">> " line in the chat page's format, and empties
the entry. Prints "ready X Y" (the entry's centre on the screen) once shown.
--ignore-paste makes it a client that does not paste: Ctrl+V does nothing.
--echo-to URL posts each sent text to URL too (a chat server's /incoming),
so that the chat page shows it as the newest message, as a chat shows what
was sent. On Wayland the position printed is the entry's within the window.

    gtk_entry.py TRANSCRIPT [--ignore-paste] [--echo-to URL]
"""

import sys
import urllib.request

import gi

# Both, or Gdk 4.0 loads first wherever GTK 4's introspection is installed too.
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

import chat_server  # noqa: E402

WIDTH, HEIGHT = 600, 60


def main():
    transcript = sys.argv[1]
    window = Gtk.Window(title="Tessuvo GTK entry")
    window.set_default_size(WIDTH, HEIGHT)
    window.move(0, 0)
    entry = Gtk.Entry()
    window.add(entry)

    echo_to = sys.argv[sys.argv.index("--echo-to") + 1] if "--echo-to" in sys.argv else None

    def send(widget):
        with open(transcript, "a", encoding="utf-8") as file:
            file.write(">> " + chat_server.escape_line(widget.get_text()) + "\n")
        if echo_to:
            urllib.request.urlopen(urllib.request.Request(echo_to, data=widget.get_text().encode("utf-8")), timeout=10)
        widget.set_text("")

    def shown(*_):
        allocation = entry.get_allocation()
        x, y = entry.translate_coordinates(window, allocation.width // 2, allocation.height // 2)
        origin = window.get_window().get_origin()
        print(f"ready {origin.x + x} {origin.y + y}", flush=True)
        return False

    def ignore_paste(widget, event):
        return bool(event.state & Gdk.ModifierType.CONTROL_MASK) and Gdk.keyval_to_lower(event.keyval) == Gdk.KEY_v

    entry.connect("activate", send)
    if "--ignore-paste" in sys.argv[2:]:
        entry.connect("key-press-event", ignore_paste)
    window.connect("destroy", Gtk.main_quit)
    # "ready" once the window is mapped and its first frame drawn (an idle
    # call below the redraw's priority), not after a guessed time.
    window.connect("map-event", lambda *_: GLib.idle_add(shown, priority=GLib.PRIORITY_LOW) and False)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
