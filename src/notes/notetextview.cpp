#include "notes/notetextview.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>

#include <memory>

NoteTextView::NoteTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setUndoRedoEnabled(true);
    setTabChangesFocus(false);
    // With the view's own left offset this puts the text 10 points from the note's edge and
    // 4 below the top band.
    document()->setDocumentMargin(4);
    setViewportMargins(1, 0, 0, 0);

    QFont textFont = font();
    textFont.setPixelSize(fontPixelSize);
    setFont(textFont);
    document()->setDefaultFont(textFont);
}

void NoteTextView::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    if (!extraActions_.isEmpty()) {
        menu->addSeparator();
        menu->addActions(extraActions_);
    }
    menu->exec(event->globalPos());
}
