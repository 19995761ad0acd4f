#pragma once

class QWidget;

// Puts a window in front of every other ordinary window, other applications' included, without
// activating it or moving the keyboard focus.
void raiseWithoutActivating(QWidget *window);

// Sends queued requests to the window system now. Requests made from a timer otherwise wait in
// the X connection until the next event arrives, so a raise or a fade step would not show.
void flushWindowSystem();
