#!/usr/bin/env python3
"""Writes COUNT saved notes for Pemblet or for xpad, laid out alike on a 1440x900 screen.

    makenotes.py pemblet DIR COUNT [TEXT_BYTES]   DIR/notes.json
    makenotes.py xpad DIR COUNT [TEXT_BYTES]      DIR/info-* and DIR/content-* (DIR is .config/xpad)

Every note is 200 by 160 and holds TEXT_BYTES (default 1024) of plain text in lines of words.
The notes stand in a grid of 10 by 5 from the top left; every further 50 are moved 3 to the right
and 3 down, so that all of them stay on screen.
"""

import json
import os
import sys

SCREEN_H = 900
WIDTH, HEIGHT = 200, 160

WORDS = ("remember the milk call back about the meeting on thursday bring the draft and "
         "the numbers for the second quarter check the train times water the plants").split()


def note_text(index, size):
    lines, line, total = [], [], 0
    words = [f"Note {index + 1}:"] + WORDS
    i = 0
    while True:
        word = words[i % len(words)]
        i += 1
        if total + len(word) + 1 > size:
            break
        line.append(word)
        total += len(word) + 1
        if len(line) == 8:
            lines.append(" ".join(line))
            line = []
    if line:
        lines.append(" ".join(line))
    text = "\n".join(lines)
    return text + "." * (size - len(text.encode()))


def top_left(index):
    layer = index // 50
    x = 20 + (index % 10) * 122 + layer * 3
    y = 20 + (index // 10 % 5) * 150 + layer * 3
    return x, y


def write_pemblet(directory, count, size):
    notes = []
    for i in range(count):
        x, top = top_left(i)
        # The notes file's origin is at the bottom left of the screen.
        y = SCREEN_H - top - HEIGHT
        notes.append({"id": f"00000000-0000-4000-8000-{i:012d}", "text": note_text(i, size),
                      "frame": f"{{{{{x}, {y}}}, {{{WIDTH}, {HEIGHT}}}}}"})
    with open(os.path.join(directory, "notes.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps(notes, ensure_ascii=False, separators=(",", ":")))
    os.chmod(os.path.join(directory, "notes.json"), 0o600)


# xpad reads its look from default-style. The tray icon is off, and every pad is shown at start:
# otherwise a first pad made at start stays hidden, and xpad ends at once.
XPAD_STYLE = """decorations 0
height 160
width 200
confirm_destroy 0
edit_lock 0
sticky_on_start 0
tray_enabled 0
tray_click_configuration 1
back rgb(255,238,153)
use_back 1
text rgb(0,0,0)
use_text 1
fontname Sans 9
toolbar 1
auto_hide_toolbar 1
scrollbar 1
buttons New, Delete, Separator, Cut, Copy, Paste, Separator, Undo, Redo, Separator, Find
autostart_wait_systray 0
autostart_delay 0
autostart_new_pad 0
autostart_display_pads 0
hide_from_taskbar 0
hide_from_task_switcher 0
line_numbering 0
"""


def write_xpad(directory, count, size):
    with open(os.path.join(directory, "default-style"), "w") as f:
        f.write(XPAD_STYLE)
    for i in range(count):
        x, y = top_left(i)
        content = f"content-B{i:05d}"
        with open(os.path.join(directory, content), "w", encoding="utf-8") as f:
            f.write(note_text(i, size))
        with open(os.path.join(directory, f"info-B{i:05d}"), "w") as f:
            f.write(f"width {WIDTH}\nheight {HEIGHT}\nx {x}\ny {y}\nfollow_font 1\n"
                    f"follow_color 1\nsticky 0\nhidden 0\nback rgb(255,238,153)\n"
                    f"text rgb(0,0,0)\nfontname Sans 9\ncontent {content}\n")


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[1] not in ("pemblet", "xpad"):
        sys.exit(__doc__)
    kind, directory, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    size = int(sys.argv[4]) if len(sys.argv) == 5 else 1024
    os.makedirs(directory, mode=0o700, exist_ok=True)
    (write_pemblet if kind == "pemblet" else write_xpad)(directory, count, size)


if __name__ == "__main__":
    main()
