#include "notes/notetextview.h"

#include "notes/cursorblink.h"
#include "notes/faithfultext.h"
#include "notes/longlines.h"
#include "notes/notetextkeeper.h"
#include "notes/outsidetext.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>
#include <optional>

namespace {

constexpr int continuesLineProperty = QTextFormat::UserProperty + 1;
constexpr char16_t blockBreak = 0x2029;

QTextBlockFormat withContinuation(QTextBlockFormat format, bool continues)
{
    if (continues)
        format.setProperty(continuesLineProperty, true);
    else
        format.clearProperty(continuesLineProperty);
    return format;
}

// Inserts `held` at `cursor` as the view holds it: each U+2029 a line break, each very long line
// cut into pieces. `lineBefore` is how many characters of the cursor's line precede it and
// `lineAfter` how many follow it, so that the pieces count them.
void insertHeld(QTextCursor &cursor, QStringView held, QStringView lineBefore,
    QStringView lineAfter, bool lastCarriesAfter)
{
    const QTextBlockFormat plain = withContinuation(cursor.blockFormat(), false);
    const QTextBlockFormat continuing = withContinuation(cursor.blockFormat(), true);
    qsizetype lineStart = 0;
    bool first = true;
    for (;;) {
        qsizetype lineEnd = held.indexOf(QChar(blockBreak), lineStart);
        const bool last = lineEnd < 0;
        if (last)
            lineEnd = held.size();
        const QStringView line = held.sliced(lineStart, lineEnd - lineStart);
        // The pieces of this line, counting what the block around the cursor holds already.
        QString whole;
        const QStringView before = first ? lineBefore : QStringView();
        const QStringView after = last && lastCarriesAfter ? lineAfter : QStringView();
        whole.reserve(before.size() + line.size() + after.size());
        whole.append(before).append(line).append(after);
        qsizetype from = before.size();
        for (const qsizetype cut : linePieceStarts(whole)) {
            if (cut <= from || cut > before.size() + line.size())
                continue;
            cursor.insertText(whole.sliced(from, cut - from));
            cursor.insertBlock(continuing);
            from = cut;
        }
        cursor.insertText(whole.sliced(from, before.size() + line.size() - from));
        if (last)
            break;
        cursor.insertBlock(plain);
        lineStart = lineEnd + 1;
        first = false;
    }
}

} // namespace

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
    CursorBlinkLimit::watch(this);
}

void NoteTextView::setHeldText(QStringView held)
{
    bool longLine = false;
    for (qsizetype start = 0; start < held.size() && !longLine;) {
        qsizetype end = held.indexOf(QChar(blockBreak), start);
        if (end < 0)
            end = held.size();
        longLine = end - start > longestHeldLine;
        start = end + 1;
    }
    if (!longLine) {
        setPlainText(held.toString());
        return;
    }
    setPlainText(QString());
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    insertHeld(cursor, held, {}, {}, false);
    cursor.endEditBlock();
    document()->setUndoRedoEnabled(true);
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
}

bool NoteTextView::continuesLine(const QTextBlock &block)
{
    return block.isValid() && block.blockFormat().boolProperty(continuesLineProperty);
}

QString NoteTextView::heldText(const QTextBlock &first, const QTextBlock &last)
{
    QString text;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        text.append(block.text());
        if (block == last)
            break;
        if (!continuesLine(block.next()))
            text.append(QChar(blockBreak));
    }
    return text;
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

void NoteTextView::keyPressEvent(QKeyEvent *event)
{
    // Typing a character is most keys: it moves past no joint, and needs none of the look-ups
    // of the key bindings below.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.front().isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QPlainTextEdit::keyPressEvent(event);
        keepPieceWithinBound();
        return;
    }
    QTextCursor cursor = textCursor();
    const bool backspace
        = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool selecting = event == QKeySequence::SelectPreviousChar
        || event == QKeySequence::SelectNextChar || event == QKeySequence::SelectPreviousWord
        || event == QKeySequence::SelectNextWord;
    const bool backward = backspace || event == QKeySequence::MoveToPreviousChar
        || event == QKeySequence::SelectPreviousChar || event == QKeySequence::DeleteStartOfWord
        || event == QKeySequence::MoveToPreviousWord || event == QKeySequence::SelectPreviousWord;
    const bool forward = event == QKeySequence::Delete || event == QKeySequence::MoveToNextChar
        || event == QKeySequence::SelectNextChar || event == QKeySequence::DeleteEndOfWord
        || event == QKeySequence::MoveToNextWord || event == QKeySequence::SelectNextWord;
    // A joint is no character: a key that would delete it or stop at it goes on to the
    // character beyond it.
    if ((backward || forward) && (selecting || !cursor.hasSelection())) {
        const auto mode = selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        bool moved = false;
        while (backward && cursor.atBlockStart() && continuesLine(cursor.block()))
            moved = cursor.movePosition(QTextCursor::PreviousCharacter, mode);
        while (forward && cursor.atBlockEnd() && continuesLine(cursor.block().next()))
            moved = cursor.movePosition(QTextCursor::NextCharacter, mode);
        if (moved)
            setTextCursor(cursor);
    }
    QPlainTextEdit::keyPressEvent(event);
    // A line break the user makes ends the line: the block after it continues none, even where
    // it took the format of a piece.
    QTextCursor after = textCursor();
    if (event == QKeySequence::InsertParagraphSeparator && continuesLine(after.block())
        && after.atBlockStart() && !isReadOnly()) {
        after.joinPreviousEditBlock();
        after.setBlockFormat(withContinuation(after.blockFormat(), false));
        after.endEditBlock();
    }
    keepPieceWithinBound();
}

void NoteTextView::keepPieceWithinBound()
{
    const QTextBlock block = textCursor().block();
    if (block.length() - 1 <= longestHeldLine || isReadOnly())
        return;
    const std::vector<qsizetype> cuts = linePieceStarts(block.text());
    const QTextBlockFormat continuing = withContinuation(block.blockFormat(), true);
    const int start = block.position();
    QTextCursor cursor(document());
    // Undone with the key that made it.
    cursor.joinPreviousEditBlock();
    // From the last, so that the places before it stay where they are.
    for (std::size_t i = cuts.size(); i-- > 0;) {
        cursor.setPosition(start + int(cuts[i]));
        cursor.insertBlock(continuing);
    }
    cursor.endEditBlock();
}

void NoteTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    doubleClickAt_ = event->globalPosition().toPoint();
    sinceDoubleClick_.start();
    selectAcrossJoints(false);
}

void NoteTextView::mousePressEvent(QMouseEvent *event)
{
    // As Qt tells a triple click, which selects a block: here the whole line.
    const bool triple = event->button() == Qt::LeftButton && sinceDoubleClick_.isValid()
        && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval()
        && (event->globalPosition().toPoint() - doubleClickAt_).manhattanLength()
            < QApplication::startDragDistance();
    if (triple)
        sinceDoubleClick_.invalidate();
    QPlainTextEdit::mousePressEvent(event);
    if (triple)
        selectAcrossJoints(true);
}

void NoteTextView::selectAcrossJoints(bool wholeLine)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    QTextCursor start(document());
    start.setPosition(cursor.selectionStart());
    QTextCursor end(document());
    end.setPosition(cursor.selectionEnd());
    const auto wordGoesOn = [](QChar c) { return !c.isSpace() && !c.isPunct(); };
    bool widened = false;
    // Qt's triple click takes the block's break too: without a joint there, the line's.
    const bool breakTaken = wholeLine && end.atBlockStart() && end.position() > start.position();
    if (breakTaken)
        end.setPosition(end.position() - 1);
    // Back over each joint the selection begins at, while the word goes on before it.
    while (start.atBlockStart() && continuesLine(start.block())) {
        const QTextBlock before = start.block().previous();
        const QString text = before.text();
        qsizetype from = text.size();
        if (!wholeLine) {
            while (from > 0 && wordGoesOn(text[from - 1]))
                --from;
            if (from == text.size())
                break;
        } else {
            from = 0;
        }
        start.setPosition(before.position() + int(from));
        widened = true;
        if (from > 0)
            break;
    }
    // On over each joint it ends at.
    while ((end.atBlockEnd() || wholeLine) && continuesLine(end.block().next())) {
        const QTextBlock after = end.block().next();
        const QString text = after.text();
        qsizetype to = 0;
        if (!wholeLine) {
            if (!end.atBlockEnd())
                break;
            while (to < text.size() && wordGoesOn(text[to]))
                ++to;
            if (to == 0)
                break;
        } else {
            to = text.size();
        }
        end.setPosition(after.position() + int(to));
        widened = true;
        if (to < text.size())
            break;
    }
    if (!widened)
        return;
    if (breakTaken)
        end.movePosition(QTextCursor::NextCharacter);
    // The selection keeps its direction: Qt's triple click leaves the cursor at the end.
    cursor.setPosition(start.position());
    cursor.setPosition(end.position(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void NoteTextView::inputMethodEvent(QInputMethodEvent *event)
{
    const int from = textCursor().selectionStart();
    QPlainTextEdit::inputMethodEvent(event);
    // The line breaks of a committed text end lines, as typed ones do: the blocks they begin
    // continue none.
    const int to = textCursor().position();
    QTextCursor cursor = textCursor();
    bool joined = false;
    for (QTextBlock block = document()->findBlock(from).next();
         block.isValid() && block.position() <= to; block = block.next()) {
        if (!continuesLine(block))
            continue;
        if (!joined)
            cursor.joinPreviousEditBlock();
        joined = true;
        cursor.setPosition(block.position());
        cursor.setBlockFormat(withContinuation(block.blockFormat(), false));
    }
    if (joined)
        cursor.endEditBlock();
    keepPieceWithinBound();
}

bool NoteTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source && offersText(source->formats());
}

void NoteTextView::insertFromMimeData(const QMimeData *source)
{
    // Only the text is taken from what another program offers, and the text view is handed it
    // alone: Qt's own reading of the offer dies on one that holds nothing at all, as the
    // clipboard and the selection do when nobody owns them.
    if (!source || isReadOnly())
        return;
    std::optional<QString> pasted = plainTextFromOutside(*source);
    if (!pasted && source->hasHtml())
        pasted = QTextDocumentFragment::fromHtml(source->html()).toPlainText();
    if (!pasted || pasted->isEmpty())
        return;
    const NoteTextKeeper::Insertion keepsAsItCame(keeper_, *pasted);
    const QString held = asTextViewHolds(*pasted);
    QTextCursor cursor = textCursor();
    // What no long line can come of goes in as the view puts it.
    if (document()->findBlock(cursor.selectionStart()).length() + held.size() <= longestHeldLine) {
        QMimeData text;
        text.setText(*pasted);
        QPlainTextEdit::insertFromMimeData(&text);
        return;
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QString blockText = cursor.block().text();
    const int inBlock = cursor.positionInBlock();
    insertHeld(cursor, held, QStringView(blockText).first(inBlock),
        QStringView(blockText).sliced(inBlock), true);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData *NoteTextView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    if (!keeper_ || !cursor.hasSelection())
        return QPlainTextEdit::createMimeDataFromSelection();
    // The characters the note holds, not the view's plain text, which makes spaces of no-break
    // spaces and LFs of every line break, and no line break of a joint.
    auto *mime = new QMimeData;
    mime->setText(keeper_->textBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return mime;
}
