#pragma once

#include <QList>
#include <QLoggingCategory>

#include <memory>

class QWidget;

// QT_LOGGING_RULES="pemblet.raise.debug=true" tells how each rise went.
Q_DECLARE_LOGGING_CATEGORY(raiseLog)

// Puts windows in front of every other ordinary window, other applications' included, without
// activating them or moving the keyboard focus, and keeps the notes of a start from demanding
// attention. A seam: the offscreen tests give a fake.
class WindowRaiser {
public:
    virtual ~WindowRaiser() = default;
    // Of `windows`, each on screen, those a person can see now: shown on the current workspace,
    // not minimised. A raise right after it takes the window system's state as read here.
    [[nodiscard]] virtual QList<QWidget *> inView(const QList<QWidget *> &windows) = 0;
    // Raises `windows`, each on screen, in order: the last one ends frontmost.
    virtual void raise(const QList<QWidget *> &windows) = 0;
    // `windows` were just shown at a start, the last one activated: any "demands attention" flag
    // the window manager gives them for that, as another window had the focus, is taken back.
    virtual void settle(const QList<QWidget *> &windows) = 0;
};

// The raiser for the window system Qt runs on: on X11 the one that asks the window manager in a
// way it honours (x11/x11windowraiser.h), elsewhere Qt's own raise.
[[nodiscard]] std::unique_ptr<WindowRaiser> makeWindowRaiser();
