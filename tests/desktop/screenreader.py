"""What a screen reader hears from Pemblet, through AT-SPI: usage
  screenreader.py listen                a screen reader that runs before Pemblet starts, as Orca
                                        does: registered for the events a screen reader follows
                                        until it is stopped; prints "ready" once registered
  screenreader.py notes                 each note as role, name and text; its parts as role, name
                                        and description, one a line; the notes by their names
  screenreader.py has-focus ROLE NAME   ends with status 0 when an object of that role and name has
                                        the focus, else 1
  screenreader.py focus KEY ROLE NAME   presses KEY, then waits until an object of that role and
                                        name takes the focus
  screenreader.py select-all            presses Ctrl+A in the text that has the focus, then waits
                                        until its whole text is selected
  screenreader.py menu KEY              presses KEY (or right-clicks at "click-at X Y" and moves the
                                        pointer away), waits for the menu it opens and walks it with
                                        Down, opening each submenu with Right: one line per entry
                                        a screen reader announced (those that can be chosen: Qt
                                        passes over the others), submenus indented
  screenreader.py choose KEY ENTRY...   presses KEY and in the menu it opens chooses the entry
                                        ENTRY, within the submenus the ENTRYs before it name, by the
                                        keys alone (Down, Right, Return)
  screenreader.py texts                 every object shown, as role, name and description
  screenreader.py wait-shown ROLE NAME  prints "ready" once it listens, then waits for an object of
                                        that role and name to announce it is showing; prints its
                                        description
Every key waits for what it must bring about before the next one goes: with a screen reader
listening, Qt holds each key until the accessibility registry has seen it, and gives it to the
widget that had the focus when it came. Reads the accessibility bus of the session bus in
DBUS_SESSION_BUS_ADDRESS; a step that does not come about ends the reader with what it heard."""
import subprocess
import sys
import time
from dataclasses import dataclass

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Seconds a step may take; only a failing step waits that long.
TIMEOUT = 60
ENTRY_ROLES = (Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM,
               Atspi.Role.MENU)
STARTED = time.monotonic()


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
    """Each note as a block of lines, the notes in the order of their names (the order of the
    application's windows is the toolkit's)."""
    app = pemblet()
    if app is None:
        sys.exit("no Pemblet on the accessibility bus")
    blocks = []
    for i in range(app.get_child_count()):
        window = app.get_child_at_index(i)
        if window is None:
            continue
        lines = []
        for j in range(window.get_child_count()):
            part = window.get_child_at_index(j)
            if part is None:
                continue
            if part.get_role() == Atspi.Role.TEXT:
                body = Atspi.Text.get_text(part, 0, Atspi.Text.get_character_count(part)).replace("\n", "\\n")
                lines.append(f"{window.get_role_name()}|{window.get_name()}|{body}")
        for j in range(window.get_child_count()):
            part = window.get_child_at_index(j)
            if part is not None and part.get_state_set().contains(Atspi.StateType.SHOWING):
                lines.append("  " + describe(part))
        blocks.append(lines)
    for lines in sorted(blocks):
        print("\n".join(lines))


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


def has_focus(role, name):
    """Ends with status 0 when an object shown of that role and name has the focus, else 1."""
    app = pemblet()

    def found(obj):
        if obj is None or not obj.get_state_set().contains(Atspi.StateType.SHOWING):
            return False
        if obj.get_role_name() == role and obj.get_name() == name \
                and obj.get_state_set().contains(Atspi.StateType.FOCUSED):
            return True
        return any(found(obj.get_child_at_index(i)) for i in range(obj.get_child_count()))

    sys.exit(0 if app is not None and any(found(app.get_child_at_index(i))
                                          for i in range(app.get_child_count())) else 1)


@dataclass
class Heard:
    """One event as it was heard: its kind and detail, and its source's role and name then."""
    at: float
    kind: str
    detail: int
    source: Atspi.Accessible
    role: object
    name: str

    def __str__(self):
        role = Atspi.role_get_name(self.role) if isinstance(self.role, Atspi.Role) else self.role
        return f"{self.at:8.3f} {self.kind} {self.detail} {role}|{self.name}"


class Ears:
    """Every event of the kinds asked for, in the order heard; each wait takes the first one, after
    those taken before, that it is waiting for."""

    def __init__(self, *kinds):
        self.heard = []
        self.taken = 0
        self.said = []
        self.listener = Atspi.EventListener.new(self.hear)
        for kind in kinds:
            self.listener.register(kind)

    def hear(self, event):
        source = event.source
        try:
            role, name = source.get_role(), source.get_name()
        except GLib.Error as error:  # gone already, as a closed menu's entries are
            role, name = f"({error.message})", ""
        self.heard.append(Heard(time.monotonic() - STARTED, event.type, event.detail1, source,
                                role, name))

    def key(self, *keys):
        self.said.append(f"{time.monotonic() - STARTED:8.3f} key {' '.join(keys)}")
        subprocess.run(["xdotool", "key", *keys], check=True)

    def wait_for(self, wanted, what):
        deadline = time.monotonic() + TIMEOUT
        context = GLib.MainContext.default()
        while True:
            while context.pending():
                context.iteration(False)
            while self.taken < len(self.heard):
                event = self.heard[self.taken]
                self.taken += 1
                if wanted(event):
                    return event
            if time.monotonic() > deadline:
                self.fail(f"{what} did not come within {TIMEOUT} s")
            time.sleep(0.01)

    def fail(self, why):
        trace = sorted(self.said + [str(event) for event in self.heard])
        sys.exit(f"{why}; the keys pressed and the events heard:\n" + "\n".join(trace[-60:]))


def entry_focused(event):
    return event.kind == "object:state-changed:focused" and event.detail == 1 \
        and event.role in ENTRY_ROLES


def menu_shown(event):
    return event.kind == "object:state-changed:showing" and event.detail == 1 \
        and event.role == Atspi.Role.POPUP_MENU


def menu_hidden(event):
    # Its source may be gone already, its role unknown then.
    return event.kind == "object:state-changed:showing" and event.detail == 0 \
        and (event.role == Atspi.Role.POPUP_MENU or isinstance(event.role, str))


def menu_ears():
    return Ears("object:state-changed:focused", "object:state-changed:showing")


def open_menu(ears, how):
    """Presses the key, or right-clicks at "click-at X Y" and moves the pointer away, waits for the
    menu it opens, and gives its first entry the focus (a menu opened so has none until the first
    Down)."""
    if how[0] == "click-at":
        ears.said.append(f"{time.monotonic() - STARTED:8.3f} {' '.join(how)}")
        subprocess.run(["xdotool", "mousemove", how[1], how[2], "click", "3", "mousemove", "0", "0"],
                       check=True)
    else:
        ears.key(*how)
    ears.wait_for(menu_shown, f"a menu opened by {' '.join(how)}")
    ears.key("Down")
    return ears.wait_for(entry_focused, "the menu's first entry to take the focus")


def has_submenu(entry):
    return entry.source.get_child_count() > 0 \
        and entry.source.get_state_set().contains(Atspi.StateType.ENABLED)


def walk(ears, entry, depth, out):
    """Walks the menu whose entry has the focus, Down until an entry comes round again."""
    names = []
    while entry.name not in names:
        names.append(entry.name)
        checked = entry.source.get_state_set().contains(Atspi.StateType.CHECKED)
        out.append("  " * depth + entry.name + (" [x]" if checked else ""))
        if has_submenu(entry):
            ears.key("Right")
            first = ears.wait_for(entry_focused, f"the first entry of {entry.name} to take the focus")
            walk(ears, first, depth + 1, out)
            ears.key("Left")
            ears.wait_for(menu_hidden, f"the submenu {entry.name} to close")
        ears.key("Down")
        entry = ears.wait_for(entry_focused, f"the entry after {entry.name} to take the focus")


def back_in_note(event):
    return event.kind == "object:state-changed:focused" and event.detail == 1 \
        and event.role not in ENTRY_ROLES


def close_menu(ears):
    """Escape closes the menu, all of whose submenus are closed; the focus goes back where it was."""
    ears.key("Escape")
    ears.wait_for(back_in_note, "the focus to go back from the menu on Escape")


def menu(how):
    ears = menu_ears()
    out = []
    walk(ears, open_menu(ears, how), 0, out)
    close_menu(ears)
    print("\n".join(out))


def choose(how, path):
    ears = menu_ears()
    entry = open_menu(ears, how)
    for depth, wanted in enumerate(path):
        first = entry.name
        while entry.name != wanted:
            ears.key("Down")
            entry = ears.wait_for(entry_focused, f"the entry after {entry.name} to take the focus")
            if entry.name == first:
                ears.fail(f"no entry {wanted!r} in the menu")
        if depth + 1 < len(path):
            ears.key("Right")
            entry = ears.wait_for(entry_focused, f"the first entry of {wanted} to take the focus")
    ears.key("Return")
    ears.wait_for(back_in_note, f"the focus to go back from the menu once {path[-1]} was chosen")


def focus(key, role, name):
    ears = Ears("object:state-changed:focused")
    ears.key(key)
    ears.wait_for(lambda e: e.kind == "object:state-changed:focused" and e.detail == 1
                  and Atspi.role_get_name(e.role) == role and e.name == name,
                  f"{role} {name!r} to take the focus")


def select_all():
    ears = Ears("object:text-selection-changed")
    ears.key("ctrl+a")
    ears.wait_for(lambda e: e.kind == "object:text-selection-changed", "the text's selection")
    text = ears.heard[ears.taken - 1].source
    deadline = time.monotonic() + TIMEOUT
    while True:
        whole = Atspi.Text.get_character_count(text)
        if Atspi.Text.get_n_selections(text) == 1:
            selected = Atspi.Text.get_selection(text, 0)
            if (selected.start_offset, selected.end_offset) == (0, whole):
                return
        if time.monotonic() > deadline:
            ears.fail("the whole text was not selected")
        time.sleep(0.05)


def wait_shown(role, name):
    ears = Ears("object:state-changed:showing")
    print("ready", flush=True)
    event = ears.wait_for(lambda e: e.kind == "object:state-changed:showing" and e.detail == 1
                          and Atspi.role_get_name(e.role) == role and e.name == name,
                          f"{role} {name!r} to say it is showing")
    print(event.source.get_description())


def listen():
    # What Orca registers for, roughly: with these, Qt tells of every change as it happens.
    listener = Atspi.EventListener.new(lambda event: None)
    for kind in ("object:state-changed", "object:text-selection-changed", "focus:", "window:"):
        listener.register(kind)
    print("ready", flush=True)
    GLib.MainLoop().run()


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "listen":
        listen()
    elif command == "notes":
        notes()
    elif command == "texts":
        texts()
    elif command == "has-focus":
        has_focus(*arguments)
    elif command == "focus":
        focus(*arguments)
    elif command == "select-all":
        select_all()
    elif command == "menu":
        menu(arguments)
    elif command == "choose":
        # The entries follow the key, or the three words of a click.
        opening = 3 if arguments[0] == "click-at" else 1
        choose(arguments[:opening], arguments[opening:])
    elif command == "wait-shown":
        wait_shown(*arguments)
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
