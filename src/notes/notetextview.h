#pragma once

#include <QList>
#include <QPlainTextEdit>

class QAction;

// A note's text: plain text with undo, on the note's own background. Its context menu is the
// usual editing menu followed by the application's commands.
class NoteTextView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoteTextView(QWidget *parent = nullptr);

    void setExtraMenuActions(QList<QAction *> actions) { extraActions_ = std::move(actions); }

    static constexpr int fontPixelSize = 15;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QList<QAction *> extraActions_;
};
