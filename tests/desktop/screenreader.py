"""What a screen reader hears from Pemblet, through AT-SPI: usage
  screenreader.py notes                 each note as role, name and text; its parts as role, name
                                        and description, one a line
  screenreader.py menu KEYS...          presses the keys (xdotool), then walks the menu that opened
                                        with Down, opening each submenu with Right: one line per
                                        entry a screen reader announced (those that can be
                                        chosen: Qt passes over the others), submenus indented
  screenreader.py texts                 every object shown, as role, name and description
  screenreader.py wait-shown ROLE NAME  waits for an object of that role and name to announce it
                                        is showing; prints its description
Reads the accessibility bus of the session bus in DBUS_SESSION_BUS_ADDRESS."""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TIMEOUT = 15


def pemblet():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "Pemblet":
            return app
    return None


def describe(obj):
    return f"{obj.get_role_name()}|{obj.get_name()}|{obj.get_description()}"


def notes():
    app = pemblet()
    if app is None:
        sys.exit("no Pemblet on the accessibility bus")
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is None:
            continue
        for j in range(window.get_child_count()):
            part = window.get_child_at_index(j)
            if part is None:
                continue
            if part.get_role() == Atspi.Role.TEXT:
                body = Atspi.Text.get_text(part, 0, Atspi.Text.get_character_count(part)).replace("\n", "\\n")
                print(f"{window.get_role_name()}|{window.get_name()}|{body}")
        for j in range(window.get_child_count()):
            part = window.get_child_at_index(j)
            if part is not None and part.get_state_set().contains(Atspi.StateType.SHOWING):
                print("  " + describe(part))


def texts():
    app = pemblet()
    if app is None:
        sys.exit("no Pemblet on the accessibility bus")

    def walk(obj):
        if obj is None or not obj.get_state_set().contains(Atspi.StateType.SHOWING):
            return
        print(describe(obj).replace("\n", "\\n"))
        for i in range(obj.get_child_count()):
            walk(obj.get_child_at_index(i))

    for i in range(app.get_child_count()):
        walk(app.get_child_at_index(i))


class Listener:
    """Collects the events of one kind while the main loop turns."""

    def __init__(self, kind):
        self.events = []
        self.listener = Atspi.EventListener.new(self.events.append)
        self.listener.register(kind)

    def wait(self, found, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        context = GLib.MainContext.default()
        while time.monotonic() < deadline:
            while context.pending():
                context.iteration(False)
            for event in self.events:
                if found(event):
                    return event
            time.sleep(0.02)
        return None


def focused_item(listener, after):
    """The next menu entry that takes the focus, after `after` events were seen."""

    def entry(event):
        return event.detail1 == 1 and event.source.get_role() in (
            Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM,
            Atspi.Role.MENU)

    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if listener.wait(lambda e: listener.events.index(e) >= after and entry(e), 1):
            for event in listener.events[after:]:
                if entry(event):
                    return event.source, listener.events.index(event) + 1
    return None, len(listener.events)


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60", *keys], check=True)


def walk(listener, seen, depth, out):
    """Walks the menu whose first entry has the focus, Down until an entry comes round again."""
    first, seen = focused_item(listener, seen)
    if first is None:
        sys.exit("no menu entry took the focus")
    entry = first
    names = []
    while True:
        name = entry.get_name()
        if name in names:
            break
        names.append(name)
        states = entry.get_state_set()
        checked = " [x]" if states.contains(Atspi.StateType.CHECKED) else ""
        out.append("  " * depth + name + checked)
        if entry.get_child_count() > 0 and states.contains(Atspi.StateType.ENABLED):
            key("Right")
            seen = walk(listener, seen, depth + 1, out)
            key("Left")
            _, seen = focused_item(listener, seen)
        key("Down")
        entry, seen = focused_item(listener, seen)
        if entry is None:
            break
    return seen


def menu(keys):
    listener = Listener("object:state-changed:focused")
    # A menu opened by the keys has no entry active until the first Down, which must find it open.
    shown = Listener("object:state-changed:showing")
    key(*keys)
    if shown.wait(lambda e: e.detail1 == 1 and e.source.get_role() == Atspi.Role.POPUP_MENU) is None:
        sys.exit("no menu opened")
    key("Down")
    out = []
    walk(listener, 0, 0, out)
    key("Escape", "Escape", "Escape")
    print("\n".join(out))


def wait_shown(role, name):
    listener = Listener("object:state-changed:showing")
    event = listener.wait(lambda e: e.detail1 == 1 and e.source.get_role_name() == role
                          and e.source.get_name() == name)
    if event is None:
        sys.exit(f"no {role} named {name!r} said it was showing")
    print(event.source.get_description())


def main():
    if sys.argv[1] == "notes":
        notes()
    elif sys.argv[1] == "texts":
        texts()
    elif sys.argv[1] == "menu":
        menu(sys.argv[2:])
    elif sys.argv[1] == "wait-shown":
        wait_shown(sys.argv[2], sys.argv[3])


if __name__ == "__main__":
    main()
