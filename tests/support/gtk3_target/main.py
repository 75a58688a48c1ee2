#!/usr/bin/python3
# venkal-test-gtk3-target: a GTK 3 window with one GtkEntry (name "entry") for desktop tests,
# speaking the target application's protocol (tests/support/target_app/main.cpp) in the part a
# single-line field needs, as tests/support/gtk4_target/main.c does for a GTK 4 text view.
# Offsets are in characters. Python with GObject introspection: GTK 3 needs no build of ours.
#
# Prints one JSON object per line on stdout:
#   {"event":"ready","pid":N,"windowId":N,"accessibility":true}
#   {"event":"field","field":"entry","text":T,"caret":N,"selectionStart":N,"selectionLength":N}
#      (printed when the text, caret or selection changes)
#   {"event":"done","command":NAME,"id":ID}  {"event":"error","message":S,"id":ID}
#   {"event":"unavailable","message":S} and exit 2 where GTK 3's introspection is missing
# Reads one JSON command per line on stdin:
#   {"command":"focus","field":"entry"}  {"command":"setText","field":"entry","text":T}
#   {"command":"select","field":"entry","start":N,"length":N}  {"command":"activate"}
#   {"command":"state"}  {"command":"quit"}
import json
import os
import sys

FIELD = "entry"
# A command answered once its effect is there.
LATER = object()


def emit(event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


# The test desktop is an X server; GTK opens its display as it is imported.
os.environ["GDK_BACKEND"] = "x11"
try:
    import gi

    gi.require_version("Gtk", "3.0")
    gi.require_version("GdkX11", "3.0")
    from gi.repository import GdkX11, GLib, Gtk
except (ImportError, ValueError) as missing:
    emit({"event": "unavailable", "message": str(missing)})
    sys.exit(2)


class Target:
    def __init__(self):
        self.last_reported = None
        self.window = Gtk.Window(title="Venkal GTK 3 Test Target")
        self.window.set_default_size(640, 120)
        self.entry = Gtk.Entry()
        self.entry.set_name(FIELD)
        self.entry.get_accessible().set_name("Entry")
        self.window.add(self.entry)
        self.entry.connect("changed", lambda *_: self.report(False))
        self.entry.connect("notify::cursor-position", lambda *_: self.report(False))
        self.entry.connect("notify::selection-bound", lambda *_: self.report(False))
        self.window.connect("delete-event", lambda *_: Gtk.main_quit())
        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, self.on_input)

    def report(self, always):
        text = self.entry.get_text()
        caret = self.entry.get_position()
        bounds = self.entry.get_selection_bounds()
        start, length = (bounds[0], bounds[1] - bounds[0]) if bounds else (caret, 0)
        state = (text, caret, start, length)
        if not always and state == self.last_reported:
            return
        self.last_reported = state
        emit({"event": "field", "field": FIELD, "text": text, "caret": caret, "selectionStart": start,
              "selectionLength": length})

    def activate(self):
        """True once the window is the active one (at once when it is already): asked again while
        it is, the window manager would hand the focus round once more, under the keys sent next."""
        if not self.window.is_active():
            self.window.present()
        return self.window.is_active()

    def answer_once_active(self, command):
        """Answers the command once the window manager has made the window active."""
        deadline = GLib.get_monotonic_time() + 10 * 1000 * 1000

        def check():
            if self.window.is_active():
                emit({"event": "done", "command": command.get("command", ""), "id": command.get("id")})
                return False
            if GLib.get_monotonic_time() > deadline:
                emit({"event": "error", "message": "the window never became active", "id": command.get("id")})
                return False
            return True

        if check():
            GLib.timeout_add(10, check)

    def run_command(self, command):
        """None when done, LATER when answer_once_active answers, else why not."""
        name = command.get("command", "")
        if command.get("field", FIELD) != FIELD:
            return "no field of that name"
        if name in ("focus", "activate"):
            self.activate()
            if name == "focus":
                self.entry.grab_focus_without_selecting()
            return LATER
        elif name == "setText":
            self.entry.set_text(command.get("text", ""))
        elif name == "select":
            start = int(command.get("start", 0))
            # The caret at the selection's end, as a person selects.
            self.entry.select_region(start, start + int(command.get("length", 0)))
        elif name == "state":
            self.report(True)
        elif name == "quit":
            Gtk.main_quit()
        else:
            return "unknown command"
        return None

    def on_input(self, source, condition):
        line = sys.stdin.readline()
        if not line:
            # The test is gone: so is the application.
            Gtk.main_quit()
            return False
        if not line.strip():
            return True
        try:
            command = json.loads(line)
        except ValueError:
            command = None
        if not isinstance(command, dict):
            emit({"event": "error", "message": "not a JSON object", "id": None})
            return True
        error = self.run_command(command)
        if error is LATER:
            self.answer_once_active(command)
        elif error:
            emit({"event": "error", "message": error, "id": command.get("id")})
        else:
            emit({"event": "done", "command": command.get("command", ""), "id": command.get("id")})
        return True

    def check_ready(self):
        """Ready once the window is mapped, so that keys sent after the line reach it."""
        surface = self.window.get_window()
        if surface is None or not surface.is_viewable() or not isinstance(surface, GdkX11.X11Window):
            return True
        self.report(True)
        emit({"event": "ready", "pid": os.getpid(), "windowId": surface.get_xid(), "accessibility": True})
        return False


def main():
    target = Target()
    target.window.show_all()
    target.window.present()
    target.entry.grab_focus()
    GLib.timeout_add(10, target.check_ready)
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
