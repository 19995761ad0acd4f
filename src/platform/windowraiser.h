#pragma once

#include <QList>

#include <memory>

class QWidget;

// Puts windows in front of every other ordinary window, other applications' included, without
// activating them or moving the keyboard focus. A seam: the offscreen tests give a fake.
class WindowRaiser {
public:
    virtual ~WindowRaiser() = default;
    // Of `windows`, each on screen, those a person can see now: shown on the current workspace,
    // not minimised. A raise right after it takes the window system's state as read here.
    [[nodiscard]] virtual QList<QWidget *> inView(const QList<QWidget *> &windows) = 0;
    // Raises `windows`, each on screen, in order: the last one ends frontmost.
    virtual void raise(const QList<QWidget *> &windows) = 0;
};

// The raiser for the window system Qt runs on: on X11 the one that asks the window manager in a
// way it honours (x11/x11windowraiser.h), elsewhere Qt's own raise.
[[nodiscard]] std::unique_ptr<WindowRaiser> makeWindowRaiser();
