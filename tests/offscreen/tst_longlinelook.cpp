#include "testmain.h"

#include "notes/longlines.h"
#include "notes/notebackground.h"
#include "notes/notetextview.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

// How a note's text looks beside a plain text view of the same font, width and text, compared
// pixel by pixel, page by page: what a person sees, scrolling through the note.

namespace {

// Words and blanks, a no-break space now and then, like a long paste of prose: the words in an
// order of their own, so that rows of a width end anywhere.
QString wordsLine(qsizetype length)
{
    static const QStringList words
        = QStringLiteral("remember the milk call back about the meeting on thursday bring the "
                         "draft and the numbers for the second quarter check the train times "
                         "water the plants")
              .split(u' ');
    QString line;
    line.reserve(length + 16);
    for (quint32 i = 0, pick = 1; line.size() < length; ++i) {
        pick = pick * 1103515245U + 12345U;
        line.append(words.at((pick >> 16) % words.size())).append(i % 23 == 22 ? u'\u00a0' : u' ');
    }
    return line.left(length);
}

// A plain text view set up as a note's text view is: its font, margin and background.
std::unique_ptr<QPlainTextEdit> plainView(const QString &text)
{
    auto view = std::make_unique<QPlainTextEdit>();
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundVisible(false);
    view->viewport()->setAutoFillBackground(false);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->document()->setDocumentMargin(4);
    QFont font = view->font();
    font.setPixelSize(NoteTextView::fontPixelSize);
    view->setFont(font);
    view->document()->setDefaultFont(font);
    view->setPlainText(text);
    return view;
}

std::unique_ptr<NoteTextView> noteView(const QString &text)
{
    auto view = std::make_unique<NoteTextView>();
    view->setHeldText(QString(text).replace(u'\n', QChar::ParagraphSeparator));
    return view;
}

// Lays out every block of `view` now: Qt lays out only what it shows, and counts a block not
// laid out yet as one line.
void layOut(const QPlainTextEdit &view)
{
    const QTextDocument *document = view.document();
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
        (void)document->documentLayout()->blockBoundingRect(block);
}

// Shows `view` with a viewport of `size`, its text laid out, nothing focused (no cursor drawn).
bool showWithViewport(QPlainTextEdit &view, QSize size)
{
    view.setFocusPolicy(Qt::NoFocus);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    // The scroll bar comes and goes with the text's height, and takes of the viewport's width.
    for (int tries = 0; tries < 4 && view.viewport()->size() != size; ++tries) {
        view.resize(view.size() + size - view.viewport()->size());
        layOut(view);
    }
    layOut(view);
    return view.viewport()->size() == size;
}

// What `view` shows with its visual line `row` at the top.
QImage pageAt(QPlainTextEdit &view, int row)
{
    view.verticalScrollBar()->setValue(row);
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    image.fill(noteBackgroundColor());
    // On the note's background, as the note draws it behind its text.
    view.viewport()->render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Where `a` and `b` first differ, scrolled page by page from the top: empty where they look the
// same all the way down.
QString firstDifference(QPlainTextEdit &a, QPlainTextEdit &b)
{
    if (a.viewport()->size() != b.viewport()->size())
        return QStringLiteral("viewports of different sizes");
    const int rows = a.document()->lineCount();
    if (rows != b.document()->lineCount())
        return QStringLiteral("%1 visual lines beside %2").arg(rows).arg(b.document()->lineCount());
    const int pageRows = std::max(1, a.viewport()->height() / a.fontMetrics().lineSpacing() - 1);
    for (int row = 0;; row = std::min(row + pageRows, a.verticalScrollBar()->maximum())) {
        if (pageAt(a, row) != pageAt(b, row))
            return QStringLiteral("the page from visual line %1 of %2").arg(row).arg(rows);
        if (row == a.verticalScrollBar()->maximum())
            return {};
    }
}

// The row of `view` that holds `position`, as it shows it.
QImage rowAt(QPlainTextEdit &view, int position)
{
    const QTextBlock block = view.document()->findBlock(position);
    const int row = block.firstLineNumber()
        + block.layout()->lineForTextPosition(position - block.position()).lineNumber();
    // Not at the top, which may be a fraction of a pixel off the rows below.
    const QImage page = pageAt(view, std::max(0, row - 2));
    QTextCursor cursor(view.document());
    cursor.setPosition(position);
    const QRect at = view.cursorRect(cursor);
    return page.copy(0, at.top(), page.width(), at.height());
}

bool hasInk(const QImage &image, const QRect &area)
{
    QImage blank(1, 1, image.format());
    blank.fill(noteBackgroundColor());
    const QRgb background = blank.pixel(0, 0);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

// `text` with a line break at each of the first `count` of `cuts`: so many pieces of a line as
// lines of their own.
QString brokenAt(QString text, const std::vector<qsizetype> &cuts, std::size_t count)
{
    for (std::size_t i = count; i-- > 0;)
        text.insert(cuts.at(i), u'\n');
    return text;
}

// The blocks of `view` that begin a piece after a joint.
QList<QTextBlock> joints(const NoteTextView &view)
{
    QList<QTextBlock> found;
    for (QTextBlock block = view.document()->firstBlock(); block.isValid(); block = block.next())
        if (NoteTextView::continuesLine(block))
            found.append(block);
    return found;
}

} // namespace

class TestLongLineLook final : public QObject {
    Q_OBJECT
private slots:
    void heldWholeLooksAsInAPlainView_data();
    void heldWholeLooksAsInAPlainView();
    void longLineBreaksEarlyOnlyAtJoints_data();
    void longLineBreaksEarlyOnlyAtJoints();
};

namespace {

// Widths of the text (215 in a new note, with its scroll bar), and the width a row shows the
// text at before it is resized to the other, 0 for none.
void addWidths()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("shownAt");
    QTest::newRow("narrow") << 140 << 0;
    QTest::newRow("a new note's width") << 215 << 0;
    QTest::newRow("wide") << 433 << 0;
    QTest::newRow("made narrower") << 180 << 300;
    QTest::newRow("made wider") << 380 << 160;
}

constexpr int pageHeight = 400;
// The longest line that shows as in a plain view, held whole.
constexpr qsizetype longestLineWithoutSeams = 16384;
// A longer line shows at most one seam in so many characters.
constexpr qsizetype fewestCharactersPerSeam = 4096;

} // namespace

void TestLongLineLook::heldWholeLooksAsInAPlainView_data()
{
    addWidths();
}

// A note's text whose lines are all held whole looks exactly as in a plain view, at any width
// and after a resize.
void TestLongLineLook::heldWholeLooksAsInAPlainView()
{
    QFETCH(int, width);
    QFETCH(int, shownAt);
    // The longest line held whole, then lines of words, a tab and an empty line among them.
    const QString text = wordsLine(longestLineWithoutSeams) + QStringLiteral("\nsecond\tline\n\n")
        + wordsLine(3000) + u'\n' + wordsLine(700);
    const auto note = noteView(text);
    QVERIFY(joints(*note).isEmpty());
    if (shownAt > 0)
        QVERIFY(showWithViewport(*note, QSize(shownAt, pageHeight)));
    QVERIFY(showWithViewport(*note, QSize(width, pageHeight)));
    const auto plain = plainView(text);
    QVERIFY(showWithViewport(*plain, QSize(width, pageHeight)));
    const QString difference = firstDifference(*note, *plain);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestLongLineLook::longLineBreaksEarlyOnlyAtJoints_data()
{
    addWidths();
}

// A line held in pieces looks as a plain view shows it, but that it ends early at each joint,
// and there at most once: the row before a joint is the plain view's row cut short after the
// blank where the piece ends, and the next piece goes on at the start of the next row. Nothing
// is drawn at a joint, no row is lost or added but there, and no resize changes that.
void TestLongLineLook::longLineBreaksEarlyOnlyAtJoints()
{
    QFETCH(int, width);
    QFETCH(int, shownAt);
    const QString heading = QStringLiteral("Heading\n");
    const QString line = wordsLine(3 * longestLineWithoutSeams + 123);
    const QString text = heading + line + QStringLiteral("\nend");
    const auto note = noteView(text);
    if (shownAt > 0)
        QVERIFY(showWithViewport(*note, QSize(shownAt, pageHeight)));
    QVERIFY(showWithViewport(*note, QSize(width, pageHeight)));
    const QSize viewport(width, pageHeight);

    // Where the pieces begin in the text; few, each after a blank, where a plain view may break
    // the line too.
    std::vector<qsizetype> cuts = linePieceStarts(line);
    QVERIFY(!cuts.empty());
    QVERIFY2(qsizetype(cuts.size()) <= line.size() / fewestCharactersPerSeam,
        qPrintable(QString::number(cuts.size())));
    for (qsizetype &cut : cuts) {
        QVERIFY(line.at(cut - 1) == u' ');
        cut += heading.size();
    }
    QCOMPARE(NoteTextView::heldText(note->document()->firstBlock(), note->document()->lastBlock()),
        QString(text).replace(u'\n', QChar::ParagraphSeparator));

    // Everything as in a plain view of the pieces as lines of their own.
    const auto asLines = plainView(brokenAt(text, cuts, cuts.size()));
    QVERIFY(showWithViewport(*asLines, viewport));
    const QString difference = firstDifference(*note, *asLines);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // At each joint, the row that ends there beside the same row of a plain view where the line
    // goes on whole from the joint before: the same, or the same pixels up to the joint and
    // nothing after them, a row broken early.
    int seams = 0;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        const auto wholeOn = plainView(brokenAt(text, cuts, k));
        QVERIFY(showWithViewport(*wholeOn, viewport));
        // Up to the joint the views' positions are the same, one for each line break before it;
        // the row holds the blank before it.
        const int joint = int(cuts.at(k) + qsizetype(k));
        const QImage shown = rowAt(*note, joint - 1);
        const QImage plainly = rowAt(*wholeOn, joint - 1);
        if (shown == plainly)
            continue;
        ++seams;
        // The blank before the joint is left out: the next word's first letter may reach into
        // it by a pixel.
        QTextCursor end(note->document());
        end.setPosition(joint - 1);
        const int blank = note->cursorRect(end).left();
        end.setPosition(joint);
        const int cut = note->cursorRect(end).left();
        QVERIFY(blank > 0 && cut > blank && cut < width);
        const QRect before(0, 0, blank, shown.height());
        QCOMPARE(shown.copy(before), plainly.copy(before));
        QVERIFY(!hasInk(shown, QRect(cut, 0, width - cut, shown.height())));
    }

    // Each row broken early adds a row at most.
    const auto plain = plainView(text);
    QVERIFY(showWithViewport(*plain, viewport));
    const int addedRows = note->document()->lineCount() - plain->document()->lineCount();
    QVERIFY2(addedRows >= 0 && addedRows <= seams,
        qPrintable(QStringLiteral("%1 rows added, %2 broken early").arg(addedRows).arg(seams)));
    QEXPECT_FAIL("",
        "Qt 6.4 lays out each block on rows of its own: the row before a joint ends there",
        Continue);
    QCOMPARE(seams, 0);
}

PEMBLET_OFFSCREEN_TEST_MAIN(TestLongLineLook)
#include "tst_longlinelook.moc"
