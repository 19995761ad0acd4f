#pragma once

#include <QObject>

#include <utility>
#include <vector>

class QWidget;

// Whether the user chose where to work while a start opens its notes, watched from the moment
// the first note opens: a key or a mouse button pressed in a note other than the last saved one,
// or the focus going into such a note. Asked once the start is over, it decides whether the last
// note gets the focus: that the window manager has not yet made the note clicked active says
// nothing. A window system that focuses every window it maps (fluxbox, Qt's offscreen platform)
// focuses each note as it is shown: the focus going into the notes shown last is not counted.
class StartChoice final : public QObject {
    Q_OBJECT
public:
    // Watches the application's events from now until it is destroyed; `last` is the last saved
    // note, which gets the focus anyway.
    explicit StartChoice(const QWidget *last, QObject *parent = nullptr);
    ~StartChoice() override;
    StartChoice(const StartChoice &) = delete;
    StartChoice &operator=(const StartChoice &) = delete;

    // The notes the start has just shown.
    void shown(std::vector<const QWidget *> windows) { shown_ = std::move(windows); }
    // The user did something else that chose a note: made one, reopened one.
    void choose() { chosen_ = true; }
    [[nodiscard]] bool chosen() const { return chosen_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QWidget *last_;
    std::vector<const QWidget *> shown_;
    bool chosen_ = false;
};
