#pragma once

#include <string>

// Chooses the window system before Qt starts: X11 (directly or through XWayland) whenever a
// display is there, since only X11 lets a program place and raise its own windows. Returns an
// empty string when a display can be used, else one line saying why not, so the program can
// exit cleanly where Qt would abort.
[[nodiscard]] std::string prepareDisplay();
