/*
 * Looks at every event of the application without consuming any, until a press or focus in another
 * note sets chosen_, which then stays set.
 */
#include "app/startchoice.h"

#include "notes/notewindow.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

StartChoice::StartChoice(const QWidget *last, QObject *parent) : QObject(parent), last_(last)
{
    qApp->installEventFilter(this);
}

StartChoice::~StartChoice()
{
    qApp->removeEventFilter(this);
}

bool StartChoice::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // An application-wide filter also sees objects that are not widgets, such as windows, so the
    // last test keeps the cast below valid.
    if (chosen_
        || (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::FocusIn)
        || !watched->isWidgetType())
        return false;
    const QWidget *window = static_cast<QWidget *>(watched)->window();
    if (window == last_ || !qobject_cast<const NoteWindow *>(window))
        return false;
    // A press counts even in a window listed in shown_; while that list is empty, focus entering
    // any other note counts too.
    chosen_ = type != QEvent::FocusIn
        || std::find(shown_.begin(), shown_.end(), window) == shown_.end();
    return false;
}
