"""A GTK 3 window, titled "Quorvel GTK drag source", that drags the files named on its command line
to another program as a GTK file manager does: as URIs, offered as a copy. A GTK drag ends only
when the target says that the drop is finished (or fails); each end is said on standard output, as
"end" when the target took the drop and "failed REASON" when not."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def say(text):
    print(text, flush=True)


def main():
    uris = [GLib.filename_to_uri(path, None) for path in sys.argv[1:]]
    window = Gtk.Window(title="Quorvel GTK drag source")
    window.set_default_size(200, 150)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label=f"{len(uris)} files"))
    window.add(area)
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    area.drag_source_add_uri_targets()
    area.connect("drag-data-get", lambda _widget, _context, data, _info, _time: data.set_uris(uris))
    area.connect("drag-begin", lambda *_: say("begin"))
    # Returning False lets GTK end the failed drag as usual; drag-end follows either way.
    area.connect("drag-failed", lambda _widget, _context, result: say(f"failed {result.value_nick}") or False)
    area.connect("drag-end", lambda *_: say("end"))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
