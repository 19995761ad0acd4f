#include "testmain.h"

#include "notes/faithfultext.h"
#include "notes/longlines.h"
#include "notes/notebackground.h"
#include "notes/notememory.h"
#include "notes/notetextview.h"
#include "notes/notewindow.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <functional>

namespace {

// A line of words far longer than the view holds in one block, with no-break spaces and line
// separators in it, so that every odd character crosses the pieces.
QString longLine(qsizetype length, QStringView seed)
{
    static const QString words
        = QStringLiteral("lorem ipsum\u00a0dolor sit\u2028amet, cons\u00e9ctetur \U0001F600 ");
    QString line;
    line.reserve(length + words.size());
    line.append(seed);
    while (line.size() < length)
        line.append(words);
    return line.left(length);
}

// A note with a short first line, a long line and what follows, in CR LF like a file from
// another system, with a lone CR and U+2029 too.
QString oddNote()
{
    return QStringLiteral("Shopping\r\n") + longLine(3 * longestHeldLine, u"L:")
        + QStringLiteral("\r\nend\u2029x\ry");
}

// Where the long line of `oddNote` begins.
constexpr qsizetype longStart = 10;

QString saved(NoteWindow &note)
{
    return QString::fromStdString(note.savedText());
}

// The `n`th block of the view (from 0) that continues the line before it.
QTextBlock joint(const NoteTextView &view, int n)
{
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next())
        if (NoteTextView::continuesLine(block) && n-- == 0)
            return block;
    return {};
}

QTextBlock firstJoint(const NoteTextView &view)
{
    return joint(view, 0);
}

void putCursor(NoteTextView &view, int position, int anchor = -1)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0)
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// How many characters of the note's text precede the view's position `position`: the joints
// before it count for nothing, the CR LF before it (the first line's) for two.
qsizetype textOffset(const NoteTextView &view, int position)
{
    qsizetype joints = 0;
    const QTextBlock at = view.document()->findBlock(position);
    for (QTextBlock block = view.document()->firstBlock(); block.isValid() && block != at;
         block = block.next())
        joints += NoteTextView::continuesLine(block.next()) ? 1 : 0;
    return position - joints + 1;
}

using Edit = std::function<QString(NoteTextView &view, const QString &text)>;

// The keys `keys` at the first joint of `view`, and what the same keys make of `text` in a plain
// text view that holds every line whole, at the same place: the text the note must then hold.
QString keysAtJoint(NoteTextView &view, const QString &text, const QList<QKeySequence> &keys)
{
    const int at = firstJoint(view).position();
    QPlainTextEdit whole;
    whole.setPlainText(asTextViewHolds(text));
    QTextCursor cursor(whole.document());
    // One joint before it in the view.
    cursor.setPosition(at - 1);
    whole.setTextCursor(cursor);
    putCursor(view, at);
    for (const QKeySequence &key : keys) {
        QTest::keySequence(&whole, key);
        QTest::keySequence(&view, key);
    }
    return faithfulText(text, whole.document()->toRawText());
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestLongLines final : public QObject {
    Q_OBJECT
private slots:
    void heldInPiecesExactly();
    void blocksAreReckonedBeforehand_data();
    void blocksAreReckonedBeforehand();
    void editsKeepEveryOtherCharacter_data();
    void editsKeepEveryOtherCharacter();
    void pasteOfALongLine();
    void typingKeepsPiecesWithinBound();
    void longPasteGoesInWhileTheNoteLives();
    void typingDuringALongPasteLandsAfterIt_data();
    void typingDuringALongPasteLandsAfterIt();
    void undoDuringALongPasteEndsIt();
    void copyAcrossAJoint();
    void copyGivesTheNoteCharacters_data();
    void copyGivesTheNoteCharacters();
    void titleOfALineInPieces();
    void clicksSelectAcrossPieces_data();
    void clicksSelectAcrossPieces();
    void randomEditsStayInStep();
};

// What a start reckons a note's view will hold before it makes the note: never fewer blocks than
// the view makes (the memory a start makes sure of would fall short), and more only by what a
// long line may be cut into.
void TestLongLines::blocksAreReckonedBeforehand_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QString();
    QTest::newRow("lines") << QStringLiteral("one\ntwo\n\nthree\n");
    QTest::newRow("CR LF") << QStringLiteral("\r\n").repeated(1000);
    QTest::newRow("lone CRs") << QStringLiteral("a\rb\r\r");
    QTest::newRow("CR, LF and CR LF") << QStringLiteral("\n\r\r\n\n\r\n\r");
    QTest::newRow("U+2029, U+FDD0, U+FDD1") << QStringLiteral("a\u2029b\uFDD0c\uFDD1d\u2029\u2029");
    QTest::newRow("U+2028 breaks no block") << QStringLiteral("a\u2028b\u2028");
    QTest::newRow("a line held whole") << QString(longestHeldLine, u'x');
    QTest::newRow("a line just too long") << QString(longestHeldLine + 1, u'x');
    QTest::newRow("long lines of words")
        << longLine(5 * longestHeldLine, u"a") + u'\n' + longLine(3 * longestHeldLine, u"b");
    QTest::newRow("a long line of CJK") << QString(3 * longestHeldLine, QChar(0x6F22));
    QTest::newRow("the odd note") << oddNote();
}

void TestLongLines::blocksAreReckonedBeforehand()
{
    QFETCH(QString, text);

    const std::string utf8 = text.toStdString();
    const NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    const auto made = std::uint64_t(note.textView()->document()->blockCount());
    const std::uint64_t reckoned = mostViewBlocks(utf8);
    QVERIFY2(reckoned >= made, qPrintable(QStringLiteral("%1 < %2").arg(reckoned).arg(made)));
    QVERIFY2(reckoned <= made + utf8.size() / (linePieceLength / 2),
        qPrintable(QStringLiteral("%1 for %2").arg(reckoned).arg(made)));
}

// A restored note with a long line: the view holds it in short blocks, and the note's text is
// what it was given, character for character.
void TestLongLines::heldInPiecesExactly()
{
    const QString text = oddNote();
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    const QTextDocument *document = note.textView()->document();
    QVERIFY(document->blockCount() > 6);
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
        QVERIFY2(
            block.length() - 1 <= longestHeldLine, qPrintable(QString::number(block.length())));
    QCOMPARE(NoteTextView::heldText(document->firstBlock(), document->lastBlock()),
        QStringLiteral("Shopping\u2029") + longLine(3 * longestHeldLine, u"L:")
            + QStringLiteral("\u2029end\u2029x\u2029y"));
    QCOMPARE(saved(note), text);
    // A save after a change elsewhere, and one after a change and its undo.
    putCursor(*note.textView(), document->characterCount() - 1);
    QTest::keyClicks(note.textView(), QStringLiteral("!"));
    QCOMPARE(saved(note), text + u'!');
    QTest::keyClick(note.textView(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(saved(note), text);
}

void TestLongLines::editsKeepEveryOtherCharacter_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("savedAtEachChange");
    // Each edit twice: the note's text read once at the end, and read at each change of the
    // document as the controller's saves read it, between the steps of one key.
    const auto both = [](const char *name, const Edit &edit) {
        QTest::addRow("%s", name) << edit << false;
        QTest::addRow("%s, saved at each change", name) << edit << true;
    };
    // Each edit does its keys and returns the text the note must then hold.
    both("typing in the middle", Edit([](NoteTextView &view, const QString &text) {
        const int middle = view.document()->characterCount() / 2;
        putCursor(view, middle);
        QTest::keyClicks(&view, QStringLiteral("typed"));
        return QString(text).insert(textOffset(view, middle), QStringLiteral("typed"));
    }));
    both("typing at a joint", Edit([](NoteTextView &view, const QString &text) {
        const int joint = firstJoint(view).position();
        putCursor(view, joint);
        QTest::keyClicks(&view, QStringLiteral("ab"));
        return QString(text).insert(textOffset(view, joint), QStringLiteral("ab"));
    }));
    both("backspace at a joint deletes the character before it",
        Edit([](NoteTextView &view, const QString &text) {
            const int joint = firstJoint(view).position();
            putCursor(view, joint);
            QTest::keyClick(&view, Qt::Key_Backspace);
            return QString(text).remove(textOffset(view, joint) - 1, 1);
        }));
    both("delete before a joint deletes the character after it",
        Edit([](NoteTextView &view, const QString &text) {
            const int joint = firstJoint(view).position();
            putCursor(view, joint - 1);
            QTest::keyClick(&view, Qt::Key_Delete);
            return QString(text).remove(textOffset(view, joint), 1);
        }));
    both("arrows step over a joint as over a character",
        Edit([](NoteTextView &view, const QString &text) {
            const int joint = firstJoint(view).position();
            const qsizetype at = textOffset(view, joint);
            putCursor(view, joint - 1);
            QTest::keyClick(&view, Qt::Key_Right);
            QTest::keyClick(&view, Qt::Key_Right);
            QTest::keyClicks(&view, QStringLiteral("R"));
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(&view, Qt::Key_Left);
            QTest::keyClicks(&view, QStringLiteral("L"));
            return QString(text).insert(at + 2, u'R').insert(at - 1, u'L');
        }));
    both("a line break in a piece ends the line there",
        Edit([](NoteTextView &view, const QString &text) {
            const int inPiece = firstJoint(view).position() + 100;
            putCursor(view, inPiece);
            QTest::keyClick(&view, Qt::Key_Return);
            QTest::keyClicks(&view, QStringLiteral("next"));
            return QString(text).insert(textOffset(view, inPiece), QStringLiteral("\r\nnext"));
        }));
    both("a line break at a joint ends the line there",
        Edit([](NoteTextView &view, const QString &text) {
            const int joint = firstJoint(view).position();
            putCursor(view, joint);
            QTest::keyClick(&view, Qt::Key_Return);
            return QString(text).insert(textOffset(view, joint), QStringLiteral("\r\n"));
        }));
    both("a line break over a joint between two pieces",
        Edit([](NoteTextView &view, const QString &text) {
            // Between the second and third piece: the block the break splits continues a
            // line itself.
            const int at = joint(view, 1).position();
            const qsizetype from = textOffset(view, at - 5);
            putCursor(view, at + 5, at - 5);
            QTest::keyClick(&view, Qt::Key_Return);
            QString broken = text;
            broken.replace(from, 9, QStringLiteral("\r\n"));
            return broken;
        }));
    both("a short paste of lines into a piece", Edit([](NoteTextView &view, const QString &text) {
        const int at = joint(view, 1).position() + 20;
        putCursor(view, at);
        QGuiApplication::clipboard()->setText(QStringLiteral("ab\ncd"));
        view.paste();
        // As it came: a paste keeps its line endings.
        return QString(text).insert(textOffset(view, at), QStringLiteral("ab\ncd"));
    }));
    both("an input method's text with a line break, in a piece",
        Edit([](NoteTextView &view, const QString &text) {
            const int at = joint(view, 1).position() + 20;
            putCursor(view, at);
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("ab\ncd"));
            QCoreApplication::sendEvent(&view, &commit);
            return QString(text).insert(textOffset(view, at), QStringLiteral("ab\r\ncd"));
        }));
    both("word keys at a joint as in a whole line",
        Edit([](NoteTextView &view, const QString &text) {
            return keysAtJoint(view, text,
                {QKeySequence::DeleteStartOfWord, QKeySequence::MoveToPreviousWord,
                    QKeySequence(Qt::Key_Q), QKeySequence::MoveToNextWord,
                    QKeySequence::MoveToNextWord, QKeySequence(Qt::Key_W),
                    QKeySequence::SelectPreviousWord, QKeySequence::SelectPreviousWord,
                    QKeySequence::SelectPreviousWord, QKeySequence(Qt::Key_E)});
        }));
    both("deleting the next word at a joint as in a whole line",
        Edit([](NoteTextView &view, const QString &text) {
            // Back to the end of the piece before the joint first.
            return keysAtJoint(view, text,
                {QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextChar,
                    QKeySequence::DeleteEndOfWord, QKeySequence(Qt::Key_R)});
        }));
    both(
        "deleting across joints and line breaks", Edit([](NoteTextView &view, const QString &text) {
            const int from = firstJoint(view).position() - 5;
            const int to = view.document()->characterCount() - 6;
            putCursor(view, to, from);
            QTest::keyClicks(&view, QStringLiteral("Z"));
            const qsizetype start = textOffset(view, from);
            QString kept = text.left(start);
            kept.append(u'Z').append(text.right(5));
            return kept;
        }));
}

// Edits near and across the pieces of a long line change only what they change, and their undo
// brings the text back as it was given.
void TestLongLines::editsKeepEveryOtherCharacter()
{
    QFETCH(Edit, edit);
    QFETCH(bool, savedAtEachChange);
    const QString text = oddNote();
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    if (savedAtEachChange)
        connect(&note, &NoteWindow::edited, &note, [&note] { (void)note.savedText(); });
    note.show();
    QVERIFY(QTest::qWaitForWindowExposed(&note));
    NoteTextView &view = *note.textView();
    QVERIFY(firstJoint(view).isValid());
    const QString expected = edit(view, text);
    QCOMPARE(saved(note), expected);
    while (view.document()->isUndoAvailable())
        view.undo();
    QCOMPARE(saved(note), text);
    while (view.document()->isRedoAvailable())
        view.redo();
    QCOMPARE(saved(note), expected);
}

// A pasted long line goes into the view in pieces, and into the note's text as it was pasted.
void TestLongLines::pasteOfALongLine()
{
    const QString text = oddNote();
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    NoteTextView &view = *note.textView();
    const QString pasted = longLine(2 * longestHeldLine + 7, u"P:") + QStringLiteral("\nsecond");
    QGuiApplication::clipboard()->setText(pasted);
    QVERIFY(firstJoint(view).isValid());
    const int at = firstJoint(view).position() + 10;
    putCursor(view, at);
    view.paste();
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next())
        QVERIFY(block.length() - 1 <= 2 * longestHeldLine);
    QString expected = text;
    expected.insert(textOffset(view, at), pasted);
    QCOMPARE(saved(note), expected);
    view.undo();
    QCOMPARE(saved(note), text);
}

// A piece typed into grows only up to the bound of a line held whole, then is cut as a long line
// is; the note's text is what was typed, and undoing every key brings it back as it was.
void TestLongLines::typingKeepsPiecesWithinBound()
{
    const QString text = oddNote();
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    // Read at each change, as the controller's saves read it.
    connect(&note, &NoteWindow::edited, &note, [&note] { (void)note.savedText(); });
    NoteTextView &view = *note.textView();
    const QTextBlock piece = joint(view, 0);
    const int at = piece.position() + 50;
    const qsizetype offset = textOffset(view, at);
    // Pasted up to just short of the bound, then typed past it.
    const QString pasted(longestHeldLine - piece.length() - 50, u'p');
    const QString typed(200, u'k');
    putCursor(view, at);
    QGuiApplication::clipboard()->setText(pasted);
    view.paste();
    QTest::keyClicks(&view, typed);
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next())
        QVERIFY2(
            block.length() - 1 <= longestHeldLine, qPrintable(QString::number(block.length())));
    QCOMPARE(saved(note), QString(text).insert(offset, pasted + typed));
    while (view.document()->isUndoAvailable())
        view.undo();
    QCOMPARE(saved(note), text);
}

// A paste far longer than a few pieces: long lines in CR LF, and a lone CR.
QString longPaste()
{
    QString pasted;
    for (int line = 0; line < 6; ++line)
        pasted += longLine(25 * linePieceLength, u"Q:") + (line % 2 ? u"\r\n" : u"\r");
    return pasted;
}

// A long paste goes in a few pieces at a time while the event loop runs: the note shows how far
// the paste has come; once all of it is in, the note holds it as it came and tells one edit,
// which one undo takes back.
void TestLongLines::longPasteGoesInWhileTheNoteLives()
{
    NoteTextView::setPasteCueDelay(0);
    const QString text = oddNote();
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    note.show();
    QVERIFY(QTest::qWaitForWindowExposed(&note));
    QSignalSpy edits(&note, &NoteWindow::edited);
    NoteTextView &view = *note.textView();
    const int at = joint(view, 0).position() + 10;
    const qsizetype offset = textOffset(view, at);
    const QString pasted = longPaste();
    QGuiApplication::clipboard()->setText(pasted);
    putCursor(view, at);
    view.paste();
    QVERIFY(view.isPasting());
    QVERIFY(view.isReadOnly());
    QCOMPARE(edits.count(), 0);
    const auto *cue = view.viewport()->findChild<QLabel *>();
    QVERIFY(cue && cue->isVisible());
    QVERIFY2(cue->text().startsWith(QStringLiteral("Pasting")), qPrintable(cue->text()));
    QTRY_VERIFY_WITH_TIMEOUT(!view.isPasting(), 60000);
    QVERIFY(!view.isReadOnly());
    QVERIFY(!cue->isVisible());
    QCOMPARE(edits.count(), 1);
    QCOMPARE(saved(note), QString(text).insert(offset, pasted));
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next())
        QVERIFY(block.length() - 1 <= longestHeldLine);
    view.undo();
    QCOMPARE(saved(note), text);
    NoteTextView::setPasteCueDelay(500);
}

void TestLongLines::typingDuringALongPasteLandsAfterIt_data()
{
    QTest::addColumn<bool>("undoFirst");
    QTest::newRow("the paste goes in whole") << false;
    QTest::newRow("an undo ends the paste") << true;
}

// Keys typed while a long paste goes in wait for it, then go in after it, in order, as typed:
// none is lost. An undo that ends the paste lets them go in where it leaves the cursor.
void TestLongLines::typingDuringALongPasteLandsAfterIt()
{
    QFETCH(bool, undoFirst);
    const QString text = QStringLiteral("Shopping: ");
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    NoteTextView &view = *note.textView();
    putCursor(view, int(text.size()));
    const QString pasted = longPaste();
    QGuiApplication::clipboard()->setText(pasted);
    view.paste();
    QVERIFY(view.isPasting());
    QTest::keyClicks(&view, QStringLiteral("ab"));
    QTest::keyClick(&view, Qt::Key_Backspace);
    QTest::keyClicks(&view, QStringLiteral("c"));
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClicks(&view, QStringLiteral("d"));
    QVERIFY(view.isPasting());
    if (undoFirst)
        view.undo();
    QTRY_VERIFY_WITH_TIMEOUT(!view.isPasting(), 60000);
    const QString typed = QStringLiteral("adc");
    QTRY_COMPARE(saved(note), QString(text).append(undoFirst ? QString() : pasted).append(typed));
    // Typing goes on as ever.
    QTest::keyClicks(&view, QStringLiteral("e"));
    QCOMPARE(saved(note),
        QString(text).append(undoFirst ? QString() : pasted).append(QStringLiteral("adec")));
}

// An undo while a long paste goes in takes back what is in and ends the paste there.
void TestLongLines::undoDuringALongPasteEndsIt()
{
    const QString text = oddNote();
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    NoteTextView &view = *note.textView();
    QGuiApplication::clipboard()->setText(longPaste());
    putCursor(view, joint(view, 0).position() + 10);
    view.paste();
    QVERIFY(view.isPasting());
    view.undo();
    QVERIFY(!view.isPasting());
    QVERIFY(!view.isReadOnly());
    QCOMPARE(saved(note), text);
    QTest::qWait(100);
    QCOMPARE(saved(note), text);
}

// What is copied across a joint holds no line break there, and every character as it was.
void TestLongLines::copyAcrossAJoint()
{
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), oddNote());
    NoteTextView &view = *note.textView();
    QVERIFY(firstJoint(view).isValid());
    const int joint = firstJoint(view).position();
    putCursor(view, joint + 3, joint - 3);
    view.copy();
    const QString line = longLine(3 * longestHeldLine, u"L:");
    const qsizetype inLine = textOffset(view, joint) - longStart - 2;
    QCOMPARE(QGuiApplication::clipboard()->text(), line.mid(inLine, 5));
}

void TestLongLines::copyGivesTheNoteCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("copied");
    const QString odd = QStringLiteral("a\u00a0b\u2028c\r\nd\re\u2029f\ng");
    QTest::newRow("the whole of an odd note") << odd << 0 << 13 << odd;
    QTest::newRow("across a CR LF")
        << QStringLiteral("ab\r\ncd") << 1 << 4 << QStringLiteral("b\r\nc");
    QTest::newRow("across a lone CR and a U+2029")
        << odd << 6 << 11 << QStringLiteral("d\re\u2029f");
    QTest::newRow("a no-break space alone") << odd << 1 << 2 << QStringLiteral("\u00a0");
    QTest::newRow("up to a line break, not into it")
        << QStringLiteral("ab\r\ncd") << 0 << 2 << QStringLiteral("ab");
}

// Copying out of a note gives its characters as the notes file holds them, and pasting that back
// over the same selection changes not a byte.
void TestLongLines::copyGivesTheNoteCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, copied);
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    NoteTextView &view = *note.textView();
    putCursor(view, to, from);
    view.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    const std::string bytes = note.savedText();
    view.paste();
    QCOMPARE(note.savedText(), bytes);
    // And the same into a note of its own.
    NoteWindow other(noteBackgroundColor(), QRect(100, 100, 240, 220));
    other.textView()->paste();
    QCOMPARE(saved(other), copied);
}

void TestLongLines::clicksSelectAcrossPieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("selected");
    const QString line = longLine(3 * longestHeldLine, u"L:");
    const QString word = QString(3 * longestHeldLine, u'w');
    QTest::newRow("triple click: the whole line and its break")
        << QStringLiteral("first\n") + line + QStringLiteral("\nlast") << 3 << line + u'\n';
    QTest::newRow("triple click on the last line: the whole line")
        << QStringLiteral("first\n") + line << 3 << line;
    QTest::newRow("double click: the whole word across the pieces")
        << QStringLiteral("a ") + word + QStringLiteral(" b") << 2 << word;
}

// A double click selects the word under it and a triple click the line, as in a view that holds
// the line whole, wherever the pieces meet.
void TestLongLines::clicksSelectAcrossPieces()
{
    QFETCH(QString, text);
    QFETCH(int, clicks);
    QFETCH(QString, selected);
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 400, 300), text);
    note.show();
    QVERIFY(QTest::qWaitForWindowExposed(&note));
    NoteTextView &view = *note.textView();
    // In the middle of the second piece.
    const QTextBlock piece = joint(view, 0);
    QVERIFY(piece.isValid());
    putCursor(view, piece.position() + piece.length() / 2);
    view.ensureCursorVisible();
    const QPoint at = view.cursorRect().center();
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    if (clicks == 3)
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    view.copy();
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied.size(), selected.size());
    QCOMPARE(copied, selected);
}

// A note named after a long first line held in pieces reads across them.
void TestLongLines::titleOfALineInPieces()
{
    // Blanks up to the first joint, then the words.
    const QString text = QString(longestHeldLine, u' ') + longLine(2 * longestHeldLine, u"Title");
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    QVERIFY(firstJoint(*note.textView()).isValid());
    QVERIFY2(
        note.windowTitle().startsWith(QStringLiteral("Title")), qPrintable(note.windowTitle()));
}

// Many edits of every kind, anywhere, each saved as the controller would: after each, the note's
// text reads in the view as exactly what the view holds, and its UTF-8 is that text's.
void TestLongLines::randomEditsStayInStep()
{
    const QString text = oddNote() + QStringLiteral("\n") + longLine(2 * longestHeldLine, u"M:")
        + QStringLiteral("\r") + longLine(longestHeldLine + 3, u"N:");
    NoteWindow note(noteBackgroundColor(), QRect(100, 100, 240, 220), text);
    NoteTextView &view = *note.textView();
    QRandomGenerator random(20261219);
    const QStringList inserts{QStringLiteral("x"), QStringLiteral("\u00a0"),
        QStringLiteral("\U0001F600"), QStringLiteral("two\nlines"), QStringLiteral("\r\n"),
        longLine(longestHeldLine + 100, u"P:")};
    for (int step = 0; step < 300; ++step) {
        const int size = view.document()->characterCount() - 1;
        // Where a user's cursor can be: never between the halves of a surrogate pair.
        const auto place = [&](int position) {
            return view.document()->characterAt(position).isLowSurrogate() ? position - 1
                                                                           : position;
        };
        QTextCursor cursor(view.document());
        cursor.setPosition(place(random.bounded(size + 1)));
        if (random.bounded(3) == 0)
            cursor.setPosition(place(std::min(size, cursor.position() + random.bounded(20000))),
                QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        switch (random.bounded(6)) {
        case 0:
            QTest::keyClick(&view, Qt::Key_Backspace);
            break;
        case 1:
            QTest::keyClick(&view, Qt::Key_Delete);
            break;
        case 2:
            QTest::keyClick(&view, Qt::Key_Return);
            break;
        case 3:
            view.undo();
            break;
        default: {
            QGuiApplication::clipboard()->setText(inserts.at(random.bounded(inserts.size())));
            view.paste();
        }
        }
        const QTextDocument *document = view.document();
        const std::string utf8 = note.savedText();
        const QString now = QString::fromStdString(utf8);
        QCOMPARE(asTextViewHolds(now),
            NoteTextView::heldText(document->firstBlock(), document->lastBlock()));
        QCOMPARE(utf8, now.toStdString());
    }
}

PEMBLET_OFFSCREEN_TEST_MAIN(TestLongLines)
#include "tst_longlines.moc"
