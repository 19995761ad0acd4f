#pragma once

// Sends queued requests to the window system now. Requests made from a timer otherwise wait in
// the X connection until the next event arrives, so a raise or a fade step would not show.
// Done for X11 (x11/x11windowsystem.cpp); on another window system it does nothing.
void flushWindowSystem();

// Sends queued requests and waits until the window system has carried them out, so that what is
// then sent on another connection comes after them (one round trip on X11).
void syncWindowSystem();

// Whether a window's opacity shows: on X11 while a compositing manager runs (it owns the
// screen's _NET_WM_CM_Sn selection); a Wayland compositor always composites.
[[nodiscard]] bool windowSystemComposites();

// Whether the window system tells a program where its windows are and lets it place them. Not on
// Wayland, where the compositor places every window and Qt reports each at 0, 0: there a note's
// place is only ever the one Pemblet asked for, and the notes file keeps the one it read.
[[nodiscard]] bool windowSystemTellsPositions();

// Whether a window's opacity can be set at all: not on Qt's Wayland platform, which warns at each
// step of a fade.
[[nodiscard]] bool windowSystemSetsOpacity();

// On Wayland itself (not through XWayland) says once on standard error what works there and what
// does not.
void warnAboutWindowSystem();
