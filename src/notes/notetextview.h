#pragma once

#include <QElapsedTimer>

#include <deque>
#include <memory>
#include <QKeyEvent>
#include <QList>
#include <QPlainTextEdit>
#include <QStringView>
#include <QTextBlock>

class NoteTextKeeper;
class QAction;
class QLabel;
struct HeldStep;

// A note's text: plain text with undo, on the note's own background. Its context menu is the
// usual editing menu followed by the application's commands.
//
// A very long line is held as pieces, one block each (longlines.h): a block that continues the
// line of the block before it says so in its format, and is no line break of the note's text.
// Typing, deleting, moving over such a joint and copying across it behave as within one line.
class NoteTextView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NoteTextView(QWidget *parent = nullptr);
    ~NoteTextView() override;

    void setExtraMenuActions(QList<QAction *> actions) { extraActions_ = std::move(actions); }
    // The note's text, exactly as its notes file holds it: a copy, a drag or the selection takes
    // its characters from there, and a paste or a drop gives it what it brought as it came.
    void setKeeper(NoteTextKeeper *keeper) { keeper_ = keeper; }

    // Replaces the text, without undo, by `held` (the text as the view holds it: lines end in
    // U+2029), its very long lines cut into pieces.
    void setHeldText(QStringView held);
    // Whether `block` goes on with the line of the block before it.
    [[nodiscard]] static bool continuesLine(const QTextBlock &block);
    // The text of the blocks from `first` to `last` as the view holds it, without the joints:
    // each line break that ends one of them but `last` is U+2029.
    [[nodiscard]] static QString heldText(const QTextBlock &first, const QTextBlock &last);

    static constexpr int fontPixelSize = 15;

    // A long paste goes in a few pieces at a time, the event loop turning between them, the note
    // read-only meanwhile: true until its last piece is in. The document's changes until then are
    // not edits of their own; the change that puts the last piece in is the paste's edit. Another
    // change meanwhile (an undo) ends the paste where it is. Keys typed meanwhile wait, and go in
    // after it, in order.
    [[nodiscard]] bool isPasting() const { return pasting_ != nullptr; }
    // After how long a paste still going on shows how far it has come (for tests).
    static void setPasteCueDelay(int ms);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    // What the clipboard, the selection or a drop offers goes in as its plain text, and only
    // what has text goes in at all (outsidetext.h).
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    [[nodiscard]] QMimeData *createMimeDataFromSelection() const override;

private:
    struct Paste;
    // Puts `pasted`, held in the view as `held`, at the cursor in place of the selection.
    void pasteLong(const QString &pasted, const QString &held);
    // The next pieces of the paste going on.
    void pasteSome();
    void endPaste();
    // What a key does in the text, once nothing waits before it.
    void typeKey(QKeyEvent *event);
    // The keys that waited for a paste, in order, until one starts another paste.
    void typeWhatWaited();

    // Cuts the block the cursor is in, should typing have made it longer than a line held
    // whole, as a long line is cut: the view's pieces stay within their bound.
    void keepPieceWithinBound();
    // Widens the selection over the joints at its ends: to the whole line, or to the whole word.
    void selectAcrossJoints(bool wholeLine);

    QList<QAction *> extraActions_;
    // Where and when the last double click was: a press there soon after is a triple click.
    QPoint doubleClickAt_;
    QElapsedTimer sinceDoubleClick_;
    NoteTextKeeper *keeper_ = nullptr;
    std::unique_ptr<Paste> pasting_;
    QLabel *pasteCue_ = nullptr;
    // Keys typed while a paste went in, oldest first, still to go in.
    std::deque<std::unique_ptr<QKeyEvent>> typedMeanwhile_;
};
