#include "notes/cursorblink.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>

CursorBlinkLimit::CursorBlinkLimit(QObject *parent) : QObject(parent)
{
    stop_.setSingleShot(true);
    connect(&stop_, &QTimer::timeout, this, &CursorBlinkLimit::timeUp);
}

CursorBlinkLimit &CursorBlinkLimit::instance()
{
    // One for the application, gone with it.
    static QPointer<CursorBlinkLimit> limit;
    if (!limit)
        limit = new CursorBlinkLimit(QCoreApplication::instance());
    return *limit;
}

void CursorBlinkLimit::watch(QWidget *view)
{
    CursorBlinkLimit &limit = instance();
    view->installEventFilter(&limit);
    // Clicks go to the viewport of a scrolling view.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(view))
        area->viewport()->installEventFilter(&limit);
}

void CursorBlinkLimit::setTimeout(int ms)
{
    instance().timeoutMs_ = ms;
}

bool CursorBlinkLimit::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        inputCame();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CursorBlinkLimit::inputCame()
{
    // Cheap at every key: the timer is started once, and looks at the time when it fires.
    sinceInput_.start();
    if (stopped_) {
        stopped_ = false;
        // Back to the desktop's setting: the text views blink again at once.
        QGuiApplication::styleHints()->setCursorFlashTime(-1);
    }
    if (!stop_.isActive())
        stop_.start(timeoutMs_);
}

void CursorBlinkLimit::timeUp()
{
    const qint64 left = timeoutMs_ - sinceInput_.elapsed();
    if (left > 0) {
        stop_.start(int(left));
        return;
    }
    stopped_ = true;
    // Qt's text views stop their blink timer at once and leave the cursor shown.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}
