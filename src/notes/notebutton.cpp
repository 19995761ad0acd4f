/*
 * Tracks the pointer in hovered_ and repaints on each change, so that a subclass's paintEvent can
 * read isHovered().
 */
#include "notes/notebutton.h"

NoteButton::NoteButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
}

void NoteButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NoteButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
