#pragma once

// Sends queued requests to the window system now. Requests made from a timer otherwise wait in
// the X connection until the next event arrives, so a raise or a fade step would not show.
// Done for X11 (x11/x11windowsystem.cpp); on another window system it does nothing.
void flushWindowSystem();

// Whether a window's opacity shows: on X11 while a compositing manager runs (it owns the
// screen's _NET_WM_CM_Sn selection); a Wayland compositor always composites.
[[nodiscard]] bool windowSystemComposites();
