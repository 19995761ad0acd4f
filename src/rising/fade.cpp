/*
 * Animates a window's opacity from 0 to 1, flushing the window system after each new value.
 */
#include "rising/fade.h"

#include "platform/windowsystem.h"

#include <QWidget>

Fade::Fade(QWidget *window) : QObject(window), window_(window), animation_(window, "windowOpacity")
{
    animation_.setDuration(durationMs);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setEasingCurve(curve());
    connect(&animation_, &QVariantAnimation::valueChanged, this, [] { flushWindowSystem(); });
}

void Fade::restart()
{
    // Stopped first because start() does nothing on a running animation, which would then carry on
    // from where it was.
    animation_.stop();
    window_->setWindowOpacity(0.0);
    animation_.start();
}

QEasingCurve Fade::curve()
{
    QEasingCurve easing(QEasingCurve::BezierSpline);
    easing.addCubicBezierSegment({0.42, 0.0}, {0.58, 1.0}, {1.0, 1.0});
    return easing;
}
