#include "rising/rising.h"

#include "platform/userdefaults.h"
#include "platform/windowsystem.h"

#include <QWidget>

Rising::Rising(RiseSchedule schedule, std::unique_ptr<WindowRaiser> raiser, QObject *parent)
    : QObject(parent), schedule_(std::move(schedule)), raiser_(std::move(raiser))
{ }

Rising::~Rising() = default;

void Rising::restartTimer()
{
    timer_.reset();
    if (!schedule_.period)
        return;
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(*schedule_.period);
    connect(timer_.get(), &QTimer::timeout, this, &Rising::due);
    timer_->start();
}

void Rising::setSchedule(RiseSchedule schedule)
{
    schedule_ = std::move(schedule);
    if (timer_)
        restartTimer();
}

void Rising::rise(const QList<QWidget *> &shown)
{
    if (shown.isEmpty())
        return;
    // Transparent before they move to the front, or the front would show them opaque for a
    // moment; a note on another workspace, or minimised, is not seen and stays as it is. Where no
    // opacity can be set (Wayland itself), the notes come to the front without a fade.
    if (windowSystemSetsOpacity() && windowSystemComposites()) {
        fade_.start(raiser_->inView(shown));
        // The raiser speaks on a connection of its own: the server could take its raise before
        // Qt's opacity, and the compositor would show the notes opaque in front for a frame.
        syncWindowSystem();
    }
    // All at once, so that the window system can stack them in order, the last one frontmost.
    raiser_->raise(shown);
}

bool Rising::togglePaused()
{
    userDefaults::setRisingPaused(!userDefaults::risingPaused());
    if (!userDefaults::risingPaused())
        restartTimer();
    return userDefaults::risingPaused();
}
