#!/usr/bin/env python3
"""Writes DIR/notes.json holding one note of MEGABYTES MB of text on a single line.

    makelongnote.py DIR MEGABYTES

The line is words and spaces with a no-break space now and then, like a long paste of prose;
the note is 240 by 220 near the top left of a 1440x900 screen.
"""

import json
import os
import sys

WORDS = ("remember the milk call back about the meeting on thursday bring the draft and "
         "the numbers for the second quarter check the train times water the plants").split()


def long_line(size):
    words = " ".join(WORDS) + "\u00a0"
    text = words * (size // len(words.encode()) + 1)
    return text.encode()[:size].decode(errors="ignore")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    directory, megabytes = sys.argv[1], float(sys.argv[2])
    os.makedirs(directory, mode=0o700, exist_ok=True)
    note = {"id": "00000000-0000-4000-8000-000000000001",
            "text": long_line(int(megabytes * 1000 * 1000)), "frame": "{{20, 660}, {240, 220}}"}
    path = os.path.join(directory, "notes.json")
    with open(path, "w", encoding="utf-8") as f:
        f.write(json.dumps([note], ensure_ascii=False, separators=(",", ":")))
    os.chmod(path, 0o600)


if __name__ == "__main__":
    main()
