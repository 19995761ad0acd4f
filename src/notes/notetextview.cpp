#include "notes/notetextview.h"

#include "notes/cursorblink.h"
#include "notes/faithfultext.h"
#include "notes/longlines.h"
#include "notes/notetextkeeper.h"
#include "notes/outsidetext.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

constexpr int continuesLineProperty = QTextFormat::UserProperty + 1;
// A long paste puts this many pieces (of about 8 KB) in at each turn of the event loop; a paste of
// fewer goes in at once.
constexpr std::size_t pastePieces = 32;
int pasteCueDelayMs = 500;
constexpr char16_t blockBreak = 0x2029;

QTextBlockFormat withContinuation(QTextBlockFormat format, bool continues)
{
    if (continues)
        format.setProperty(continuesLineProperty, true);
    else
        format.clearProperty(continuesLineProperty);
    return format;
}

// Carries out `steps` from `first` to `end` of `held` at `cursor` (heldSteps): the spans, and
// after them the joints as blocks of format `continuing`, the line breaks as blocks of `plain`.
void runHeldSteps(QTextCursor &cursor, QStringView held, const std::vector<HeldStep> &steps,
    std::size_t first, std::size_t end, const QTextBlockFormat &plain,
    const QTextBlockFormat &continuing)
{
    for (std::size_t i = first; i < end; ++i) {
        const HeldStep &step = steps[i];
        cursor.insertText(held.sliced(step.from, step.to - step.from).toString());
        if (step.then == HeldStep::Then::Joint)
            cursor.insertBlock(continuing);
        else if (step.then == HeldStep::Then::LineBreak)
            cursor.insertBlock(plain);
    }
}

// Inserts `held` at `cursor` as the view holds it: each U+2029 a line break, each very long line
// cut into pieces, counting what the cursor's line holds around it (heldSteps).
void insertHeld(QTextCursor &cursor, QStringView held, QStringView lineBefore,
    QStringView lineAfter, bool lastCarriesAfter)
{
    const std::vector<HeldStep> steps = heldSteps(held, lineBefore, lineAfter, lastCarriesAfter);
    runHeldSteps(cursor, held, steps, 0, steps.size(),
        withContinuation(cursor.blockFormat(), false),
        withContinuation(cursor.blockFormat(), true));
}

} // namespace

struct NoteTextView::Paste {
    QString pasted;
    QString held;
    std::vector<HeldStep> steps;
    // Where each step begins in `pasted`, and its end.
    std::vector<qsizetype> pastedAt;
    QTextBlockFormat plain;
    QTextBlockFormat continuing;
    QTextCursor cursor;
    std::size_t next = 0;
    // Set while a turn changes the document: any other change ends the paste (an undo, say).
    bool inTurn = false;
    QElapsedTimer since;
};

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
    // Anything else that changes the text while a paste goes on (an undo, say) ends the paste
    // where it is.
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (pasting_ && !pasting_->inTurn)
            endPaste();
    });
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
    // While a paste goes in, and until what was typed meanwhile is in, a key waits its turn.
    if (pasting_ || !typedMeanwhile_.empty()) {
        typedMeanwhile_.emplace_back(event->clone());
        event->accept();
        return;
    }
    typeKey(event);
}

void NoteTextView::typeWhatWaited()
{
    while (!pasting_ && !typedMeanwhile_.empty()) {
        const std::unique_ptr<QKeyEvent> key = std::move(typedMeanwhile_.front());
        typedMeanwhile_.pop_front();
        typeKey(key.get());
    }
}

void NoteTextView::typeKey(QKeyEvent *event)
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

NoteTextView::~NoteTextView() = default;

void NoteTextView::setPasteCueDelay(int ms)
{
    pasteCueDelayMs = ms;
}

void NoteTextView::pasteLong(const QString &pasted, const QString &held)
{
    auto paste = std::make_unique<Paste>();
    paste->pasted = pasted;
    paste->held = held;
    paste->cursor = textCursor();
    QTextCursor &cursor = paste->cursor;
    cursor.beginEditBlock();
    paste->inTurn = true;
    pasting_ = std::move(paste);
    Paste &p = *pasting_;
    cursor.removeSelectedText();
    const QString blockText = cursor.block().text();
    const int inBlock = cursor.positionInBlock();
    p.steps = heldSteps(p.held, QStringView(blockText).first(inBlock),
        QStringView(blockText).sliced(inBlock), true);
    p.plain = withContinuation(cursor.blockFormat(), false);
    p.continuing = withContinuation(cursor.blockFormat(), true);
    // Where each step begins in what was pasted: one character of it for one of the view's, a
    // CR LF for one line break.
    p.pastedAt.reserve(p.steps.size() + 1);
    qsizetype in = 0;
    qsizetype heldAt = 0;
    for (const HeldStep &step : p.steps) {
        for (; heldAt < step.from; ++heldAt, ++in)
            in += pasted[in] == u'\r' && in + 1 < pasted.size() && pasted[in + 1] == u'\n' ? 1 : 0;
        p.pastedAt.push_back(in);
    }
    p.pastedAt.push_back(pasted.size());
    p.since.start();
    cursor.endEditBlock();
    p.inTurn = false;
    pasteSome();
}

void NoteTextView::pasteSome()
{
    Paste &p = *pasting_;
    const std::size_t end = std::min(p.steps.size(), p.next + pastePieces);
    const bool last = end == p.steps.size();
    {
        // What this turn puts in, as it came, for the note's text.
        const NoteTextKeeper::Insertion keepsAsItCame(
            keeper_, p.pasted.sliced(p.pastedAt[p.next], p.pastedAt[end] - p.pastedAt[p.next]));
        p.inTurn = true;
        p.cursor.joinPreviousEditBlock();
        runHeldSteps(p.cursor, p.held, p.steps, p.next, end, p.plain, p.continuing);
        p.next = end;
        if (last) {
            // The last turn's change is the paste's edit, told as any edit is.
            const QTextCursor cursor = p.cursor;
            pasting_.reset();
            QTextCursor(cursor).endEditBlock();
            setTextCursor(cursor);
        } else {
            p.cursor.endEditBlock();
            p.inTurn = false;
        }
    }
    if (last) {
        endPaste();
        return;
    }
    if (!isReadOnly()) {
        setReadOnly(true);
        viewport()->setCursor(Qt::BusyCursor);
    }
    if (p.since.elapsed() >= pasteCueDelayMs) {
        if (!pasteCue_) {
            pasteCue_ = new QLabel(viewport());
            pasteCue_->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A small tag of a shade of the note's own colour over the text.
            pasteCue_->setAutoFillBackground(true);
            pasteCue_->setBackgroundRole(QPalette::AlternateBase);
            pasteCue_->setContentsMargins(6, 2, 6, 2);
        }
        pasteCue_->setText(tr("Pasting… %1 %")
                               .arg(qsizetype(100) * p.pastedAt[p.next]
                                   / std::max<qsizetype>(1, p.pasted.size())));
        pasteCue_->adjustSize();
        pasteCue_->move(viewport()->width() - pasteCue_->width() - 6,
            viewport()->height() - pasteCue_->height() - 4);
        pasteCue_->show();
    }
    QTimer::singleShot(0, this, [this] {
        if (pasting_)
            pasteSome();
    });
}

void NoteTextView::endPaste()
{
    pasting_.reset();
    setReadOnly(false);
    viewport()->unsetCursor();
    if (pasteCue_)
        pasteCue_->hide();
    // Once the change that ended it is over: this may be in the middle of one (an undo).
    if (!typedMeanwhile_.empty())
        QMetaObject::invokeMethod(this, &NoteTextView::typeWhatWaited, Qt::QueuedConnection);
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
    const QString held = asTextViewHolds(*pasted);
    const QTextCursor cursor = textCursor();
    // What no long line can come of goes in as the view puts it.
    if (document()->findBlock(cursor.selectionStart()).length() + held.size() <= longestHeldLine) {
        const NoteTextKeeper::Insertion keepsAsItCame(keeper_, *pasted);
        QMimeData text;
        text.setText(*pasted);
        QPlainTextEdit::insertFromMimeData(&text);
        return;
    }
    pasteLong(*pasted, held);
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
