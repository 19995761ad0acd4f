/*
 * Keeps a hover flag in step with the pointer and asks for a repaint whenever it is set.
 */
#include "notes/notebutton.h"

#include <QKeyEvent>

NoteButton::NoteButton(QWidget *parent) : QAbstractButton(parent)
{
    // A click leaves the keyboard focus where it is; Tab still reaches the button.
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

void NoteButton::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter press a button as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
