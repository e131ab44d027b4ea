#!/usr/bin/env python3
"""A GTK3 text window for the Wayland tests: three paragraphs in a large font.
Writes to its log, one line each: "LINE n x y" (the window-local centre of
paragraph n once it is shown) and "TEXT <json>" whenever its text changes."""
import json
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

TEXT = "first paragraph here\n/help\nthird paragraph of text"


def main():
    GLib.set_prgname("dev.tessuvo.gtktext")
    app = Gtk.Application(application_id="dev.tessuvo.gtktext")

    def activate(application):
        window = Gtk.ApplicationWindow(application=application)
        view = Gtk.TextView()
        view.override_font(__import__("gi.repository.Pango", fromlist=["Pango"]).FontDescription("Sans 28"))
        view.set_left_margin(40)
        view.set_top_margin(40)
        buffer = view.get_buffer()
        buffer.set_text(TEXT)
        buffer.connect("changed", lambda b: print("TEXT " + json.dumps(
            b.get_text(b.get_start_iter(), b.get_end_iter(), True)), flush=True))
        window.add(view)
        window.show_all()

        def report():
            for n in range(3):
                rect = view.get_iter_location(buffer.get_iter_at_line(n))
                x, y = view.buffer_to_window_coords(Gtk.TextWindowType.WIDGET, rect.x, rect.y)
                print(f"LINE {n} {x + 60} {y + rect.height // 2}", flush=True)
            return False

        GLib.timeout_add(500, report)

    app.connect("activate", activate)
    app.run(sys.argv[:1])


main()
