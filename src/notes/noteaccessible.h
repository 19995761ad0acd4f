#pragma once

// Tells screen readers what a note's parts are, through Qt's accessibility (AT-SPI on Linux): a
// note is a window named after its first line, not a filler; the signs in its band are an alert
// (saving fails) and a notification (another version was kept), which screen readers speak as
// they appear, and which a press of their action works as a click does. Installed once, before
// the first note.
void installNoteAccessibility();
