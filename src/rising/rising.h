#pragma once

#include "platform/windowraiser.h"
#include "rising/fade.h"
#include "rising/riseinterval.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

class QWidget;

// The rising of the notes: the one repeating rise timer, and each rise, which makes the notes a
// person can see transparent, puts the shown notes in front through the raiser and fades them
// in. Where no window's opacity shows (no compositor), nothing is faded. Whether rising is paused
// is read from the user defaults at every use, never kept here.
class Rising final : public QObject {
    Q_OBJECT
public:
    Rising(RiseSchedule schedule, std::unique_ptr<WindowRaiser> raiser, QObject *parent = nullptr);
    ~Rising() override;
    Rising(const Rising &) = delete;
    Rising &operator=(const Rising &) = delete;

    // Makes a new timer, so that the next firing comes one whole period from now; none when notes
    // never rise.
    void restartTimer();
    [[nodiscard]] QTimer *timer() const { return timer_.get(); }
    [[nodiscard]] const RiseSchedule &schedule() const { return schedule_; }
    // Another interval from now on: a running timer starts its countdown afresh with it.
    void setSchedule(RiseSchedule schedule);

    // Fades the windows in while putting them in front, the last one frontmost.
    void rise(const QList<QWidget *> &shown);
    // The windows a start has just shown: they are kept from demanding attention for it.
    void settle(const QList<QWidget *> &shown) { raiser_->settle(shown); }
    // A window that closed: its fade went with it.
    void forget(const QWidget *window) { fade_.forget(window); }
    [[nodiscard]] const Fade &fade() const { return fade_; }

    // Flips the paused state; a resume restarts the timer. Returns the new state.
    bool togglePaused();

signals:
    // The timer fired.
    void due();

private:
    RiseSchedule schedule_;
    std::unique_ptr<WindowRaiser> raiser_;
    std::unique_ptr<QTimer> timer_;
    // Every rising note's fade, on one clock.
    Fade fade_;
};
