/*
 * Runs every fade from one shared clock and timer. start() puts an entry per window into the list,
 * each tick turns an entry's age into an opacity level, and entries leave when they finish, when
 * forget() drops them or when their widget is destroyed. The timer stops once the list is empty.
 */
#include "rising/fade.h"

#include "platform/windowsystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// A frame of the primary screen: a step more often than that is never seen.
int frameMs()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal rate = screen ? screen->refreshRate() : 0.0;
    // Rounded up, so that at 60 Hz a step takes 17 ms and does not outpace frames of 16.67 ms. No
    // screen, or a rate of 1 or less, counts as 60 Hz.
    return int(std::ceil(1000.0 / std::clamp(rate > 1.0 ? rate : 60.0, 24.0, 240.0)));
}

} // namespace

Fade::Fade(QObject *parent) : QObject(parent)
{
    ticks_.setTimerType(Qt::PreciseTimer);
    connect(&ticks_, &QTimer::timeout, this, &Fade::step);
}

void Fade::start(const QList<QWidget *> &windows)
{
    // Started once and never restarted, since running entries hold start times measured on this
    // clock.
    if (!clock_.isValid())
        clock_.start();
    const qint64 now = clock_.elapsed();
    for (QWidget *window : windows) {
        window->setWindowOpacity(0.0);
        const auto at = std::find_if(fading_.begin(), fading_.end(),
            [window](const Fading &entry) { return entry.window == window; });
        if (at != fading_.end())
            *at = Fading{window, now, 0};
        else
            fading_.push_back(Fading{window, now, 0});
    }
    if (!fading_.empty() && !ticks_.isActive()) {
        ticks_.setInterval(frameMs());
        ticks_.start();
    }
}

void Fade::forget(const QWidget *window)
{
    std::erase_if(fading_, [window](const Fading &entry) { return entry.window == window; });
    if (fading_.empty())
        ticks_.stop();
}

bool Fade::isFading(const QWidget *window) const
{
    return std::any_of(fading_.begin(), fading_.end(),
        [window](const Fading &entry) { return entry.window == window; });
}

QEasingCurve Fade::curve()
{
    QEasingCurve easing(QEasingCurve::BezierSpline);
    easing.addCubicBezierSegment({0.42, 0.0}, {0.58, 1.0}, {1.0, 1.0});
    return easing;
}

void Fade::step()
{
    const qint64 now = clock_.elapsed();
    bool sent = false;
    for (Fading &entry : fading_) {
        if (!entry.window)
            continue;
        const double progress = std::min(1.0, double(now - entry.startMs) / durationMs);
        const int level = int(std::lround(curve_.valueForProgress(progress) * levels));
        // The last step goes through even at an unchanged level, because only it sets exactly 1.0
        // and retires the entry.
        if (level == entry.level && progress < 1.0)
            continue;
        entry.level = level;
        entry.window->setWindowOpacity(progress < 1.0 ? double(level) / levels : 1.0);
        sent = true;
        // Only marked here, as erasing would upset the loop; the erase below also takes entries
        // whose widget was destroyed.
        if (progress >= 1.0)
            entry.window = nullptr;
    }
    std::erase_if(fading_, [](const Fading &entry) { return !entry.window; });
    if (sent)
        flushWindowSystem();
    if (fading_.empty())
        ticks_.stop();
}
