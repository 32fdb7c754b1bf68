"""Shows one GTK message dialog as the program builds its messages (no owner window, not modal,
one OK button) with the text given on the command line, on the case's display, until it is
killed. Drawn by the same GTK with the same fonts and theme, it looks exactly like the program's
own dialog with that text: a case compares the two to read what the program said.

Run with the system's Python, which has GTK's introspection (python3-gi, gir1.2-gtk-3.0)."""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

TITLE = "Vrel Quivra — Referência"


def main():
    kind = Gtk.MessageType.ERROR if sys.argv[1] == "error" else Gtk.MessageType.INFO
    dialog = Gtk.MessageDialog(message_type=kind, buttons=Gtk.ButtonsType.OK, text=sys.argv[2])
    dialog.set_title(TITLE)
    dialog.set_modal(False)
    dialog.connect("map-event", lambda *_: print("shown", flush=True))
    dialog.show()
    # Never longer than a case.
    GLib.timeout_add_seconds(60, Gtk.main_quit)
    Gtk.main()


main()
