#pragma once

// Keeps every menu's entries speaking to screen readers. Qt gives each command one accessible
// face, tied to the first menu that showed it; the note's commands stand in several menus (the
// band's and the text's, made anew at each opening, and the tray's), and once the menu their
// faces belong to is gone, Qt hands out faces without a menu, which announce nothing: every later
// menu would be silent but for the entries of its own. While accessibility is on, each menu, as it
// shows, has the faces of its entries that belong to another menu made anew for it. Installed
// once, with the application.
void installMenuAccessibility();
