/*
 * Offers a shown note window text by clipboard, by drag and drop and through input method events,
 * then compares what the note would save with the exact text expected. Qt Test runs each test
 * method once per row of the matching _data method. It calls init() before each row, so every row
 * starts from a new window holding "hello". Both tests put the cursor at the end of the text
 * first, which is why expected results begin with "hello" unless a commit replaces part of it.
 */
#include "testmain.h"

#include "notes/notebackground.h"
#include "notes/notetextview.h"
#include "notes/notewindow.h"

#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

using MakeOffer = std::function<QMimeData *()>;

QString saved(NoteWindow &note)
{
    return QString::fromStdString(note.savedText());
}

// Where the text cursor stands at the end of the note's text, in the view's viewport.
QPoint endOfText(NoteTextView &view)
{
    // This cursor is a separate object: moving it does nothing to the view until setTextCursor()
    // hands it back.
    QTextCursor cursor(view.document());
    cursor.movePosition(QTextCursor::End);
    view.setTextCursor(cursor);
    return view.cursorRect().center();
}

} // namespace

// Lets a std::function travel in a test data column; it has to stand at global scope, ahead of the
// addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(MakeOffer)

class TestOutsideData final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void pasteAndDrop_data();
    void pasteAndDrop();
    void inputMethod_data();
    void inputMethod();

private:
    std::unique_ptr<NoteWindow> note_;
};

void TestOutsideData::init()
{
    // The window of the row before is destroyed here, once the new one is built.
    note_ = std::make_unique<NoteWindow>(
        noteBackgroundColor(), QRect(100, 100, 240, 220), QStringLiteral("hello"));
    note_->show();
    QVERIFY(QTest::qWaitForWindowExposed(note_.get()));
}

void TestOutsideData::pasteAndDrop_data()
{
    QTest::addColumn<MakeOffer>("offer");
    // An empty value also means that the drag must be refused.
    QTest::addColumn<QString>("inserted");

    QTest::newRow("nothing at all") << MakeOffer([] { return new QMimeData; }) << QString();
    QTest::newRow("an image alone") << MakeOffer([] {
        auto *data = new QMimeData;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        data->setImageData(image);
        return data;
    }) << QString();
    QTest::newRow("HTML alone, its text") << MakeOffer([] {
        auto *data = new QMimeData;
        data->setHtml(QStringLiteral("<p><b>bold</b> and <i>not</i></p>"));
        return data;
    }) << QStringLiteral("bold and not");
    QTest::newRow("a file and a link, a line each") << MakeOffer([] {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QStringLiteral("/home/ann/a b.txt")),
            QUrl(QStringLiteral("https://example.org/"))});
        return data;
    }) << QStringLiteral("/home/ann/a b.txt\nhttps://example.org/");
    QTest::newRow("text in ISO 8859-1") << MakeOffer([] {
        auto *data = new QMimeData;
        // 0xE9 is é in ISO 8859-1 but no complete character in UTF-8, so the right text comes out
        // only if the charset in the format's name is heeded.
        data->setData(QStringLiteral("text/plain;charset=ISO-8859-1"), "caf\xe9");
        return data;
    }) << QStringLiteral("café");
    // Plain text wins over the link and the HTML, and its no-break space must not turn into an
    // ordinary space.
    QTest::newRow("text with a link beside it") << MakeOffer([] {
        auto *data = new QMimeData;
        data->setUrls({QUrl(QStringLiteral("https://example.org/"))});
        data->setText(QStringLiteral(" world\u00a0\U0001F600"));
        data->setHtml(QStringLiteral("<b>other</b>"));
        return data;
    }) << QStringLiteral(" world\u00a0\U0001F600");
}

// What the clipboard or a drop from another program offers reaches the note as exactly its text;
// what holds none leaves the note as it was (and is not taken as a drop).
void TestOutsideData::pasteAndDrop()
{
    QFETCH(MakeOffer, offer);
    QFETCH(QString, inserted);
    NoteTextView &view = *note_->textView();
    const QString expected = QStringLiteral("hello") + inserted;

    // The clipboard takes ownership of the data, so the drop below calls offer() again for an
    // object of its own.
    QGuiApplication::clipboard()->setMimeData(offer());
    endOfText(view);
    QTest::keySequence(&view, QKeySequence::Paste);
    QCOMPARE(saved(*note_), expected);
    QCOMPARE(note_->isVisible(), true);

    // Back to the starting text, or the drop would add to what was pasted and "expected" would not
    // fit.
    view.setPlainText(QStringLiteral("hello"));
    // The drag events only point to this data, so it has to outlive both of them.
    const std::unique_ptr<QMimeData> dropped(offer());
    const QPoint at = endOfText(view);
    QDragEnterEvent enter(at, Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QCOMPARE(enter.isAccepted(), !inserted.isEmpty());
    // Sent even when the drag was refused: a drop without text must still change nothing.
    QDropEvent drop(at, Qt::CopyAction, dropped.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    QCOMPARE(saved(*note_), expected);
}

void TestOutsideData::inputMethod_data()
{
    QTest::addColumn<QString>("preedit");
    QTest::addColumn<QList<QInputMethodEvent::Attribute>>("attributes");
    QTest::addColumn<QString>("commit");
    QTest::addColumn<int>("replaceFrom");
    QTest::addColumn<int>("replaceLength");
    QTest::addColumn<QString>("expected");

    using Attribute = QInputMethodEvent::Attribute;
    QTest::newRow("a preedit, then its commit")
        << QStringLiteral("かな") << QList<Attribute>{{QInputMethodEvent::Cursor, 2, 1}}
        << QStringLiteral("仮名") << 0 << 0 << QStringLiteral("hello仮名");
    // The start counts from the cursor: at 5 in "hello", -2 with length 2 covers "lo", which
    // leaves "hel" before "LP".
    QTest::newRow("a commit that replaces what precedes it")
        << QString() << QList<Attribute>() << QStringLiteral("LP") << -2 << 2
        << QStringLiteral("helLP");
    // From 5 the start would be -95. The row expects no replacement at all, not one cut to the
    // text's bounds, which would leave just "x".
    QTest::newRow("a replacement reaching past both ends of the text")
        << QString() << QList<Attribute>() << QStringLiteral("x") << -100 << 1000
        << QStringLiteral("hellox");
    QTest::newRow("attributes outside the preedit and the text")
        << QStringLiteral("ab")
        << QList<Attribute>{{QInputMethodEvent::Cursor, -7, 1},
               {QInputMethodEvent::Selection, 40, -80}, {QInputMethodEvent::TextFormat, 1, 90}}
        << QStringLiteral("ab") << 0 << 0 << QStringLiteral("helloab");
    // QStringLiteral takes its length from the literal, so the NUL does not end the string and all
    // five characters are committed.
    QTest::newRow("a commit with a line break and a NUL")
        << QString() << QList<Attribute>() << QStringLiteral("a\nb\u0000c") << 0 << 0
        << QStringLiteral("helloa\nb\u0000c");
}

// An input method's preedit is shown but is not the note's text; its commit is, exactly.
void TestOutsideData::inputMethod()
{
    QFETCH(QString, preedit);
    QFETCH(QList<QInputMethodEvent::Attribute>, attributes);
    QFETCH(QString, commit);
    QFETCH(int, replaceFrom);
    QFETCH(int, replaceLength);
    QFETCH(QString, expected);
    NoteTextView &view = *note_->textView();
    endOfText(view);
    if (!preedit.isEmpty()) {
        QInputMethodEvent composing(preedit, attributes);
        QCoreApplication::sendEvent(&view, &composing);
        QCOMPARE(saved(*note_), QStringLiteral("hello"));
        // The preedit is held in the layout of the cursor's block, not in the document, so it is
        // looked for there.
        QVERIFY(view.textCursor().block().layout()->preeditAreaText() == preedit);
    }
    // The empty preedit ends the composition, while the same attributes come again, now with no
    // preedit for them to apply to.
    QInputMethodEvent committing(QString(), attributes);
    committing.setCommitString(commit, replaceFrom, replaceLength);
    QCoreApplication::sendEvent(&view, &committing);
    QCOMPARE(saved(*note_), expected);
    QVERIFY(view.textCursor().block().layout()->preeditAreaText().isEmpty());
}

PEMBLET_OFFSCREEN_TEST_MAIN(TestOutsideData)
#include "tst_outsidedata.moc"
