/*
 * These tests drive note windows through an AppDelegate built on fake screens and a store in the
 * test's notes directory, and check what a user or the window system would see. A test makes its
 * notes through AppDelegateProbe, acts on them with simulated keys, clicks and resizes, then reads
 * back geometry, text, title, tool tips or saved records. The delegate owns those notes, so the
 * plain NoteWindow pointers in the tests are good while it lives. What settles on a timer or in
 * the window system is waited for with the QTRY macros, and tests that type with focus first wait
 * until their window is active.
 */
#include "appdelegateprobe.h"
#include "fakescreens.h"
#include "testmain.h"

#include "notes/closebutton.h"
#include "notes/cursorblink.h"
#include "notes/edgeresizer.h"
#include "notes/keptcopybutton.h"
#include "notes/notetextview.h"
#include "notes/pausebutton.h"
#include "notes/saveproblemmark.h"
#include "platform/coordinates.h"
#include "platform/userdefaults.h"
#include "storage/notesstore.h"

#include <QRegularExpression>
#include <QStyleHints>
#include <QToolTip>
#include <QWindow>

// The macro specialises a Qt template, so it has to stand at global scope, outside the namespace
// below.
Q_DECLARE_METATYPE(Rect)

namespace {

// Counts the turns of the text cursor's blink: the timer events of the text views' controls.
struct BlinkCounter final : QObject {
    // Grows until a test sets it back to zero, so that a quiet stretch can be measured on its own.
    int blinks = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees the events of its objects in the main
        // thread, so it has to pick out the right ones. The control's class is private to Qt and
        // cannot be cast to; its name is compared instead.
        if (event->type() == QEvent::Timer
            && QByteArrayView(watched->metaObject()->className()) == "QPlainTextEditControl")
            ++blinks;
        // The event goes on to its object. Returning true would swallow the timer events and
        // itself stop the blinking being counted.
        return false;
    }
};

// The pause button's frame within the note, y growing upward, as the note's look is given.
Rect buttonFrame(const NoteWindow &window)
{
    // Qt gives the distance from the top to the button's top, while Rect wants the distance from
    // the bottom to its lower edge. In a note 220 high, a button at y 5 and 20 high gives 220 - (5
    // + 20) = 195.
    const QRect g = window.pauseButton()->geometry();
    return {double(g.x()), double(window.height()) - (double(g.y()) + g.height()),
        double(g.width()), double(g.height())};
}

} // namespace

// Qt Test runs the private slots in the order declared here, except init and cleanup, which it
// puts around each test, and those ending in _data, which supply the rows for the test of the same
// name.
class TestNoteWindow final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void identifiers();
    void madeNotShownAndAppended();
    void viewTree();
    void textViewSettings();
    void pauseButtonFrameFollowsResize();
    void minimumSize();
    void pauseLookFollowsStoredState_data();
    void pauseLookFollowsStoredState();
    void typingUndoRedo();
    void cursorStopsBlinkingWhenLeft();
    void recordsGivenOutNeverChange();
    void recordsReusedOnceWritten();
    void closeButtonCloses();
    void titleFollowsFirstLine_data();
    void titleFollowsFirstLine();
    void titleFollowsTypingLater();
    void toolTipsOnNotesWithoutFocus();
    void signsNeverCoverTheButtons_data();
    void signsNeverCoverTheButtons();
    void edgesAt_data();
    void edgesAt();

private:
    // Held by pointer so that it can be made anew for each test and destroyed after it, taking its
    // notes along.
    std::unique_ptr<AppDelegate> delegate_;
};

// Qt Test calls this before each test function and before each data row, so notes made for one row
// are not in the list of the next.
void TestNoteWindow::init()
{
    startAfresh();
    delegate_ = std::make_unique<AppDelegate>(
        LaunchOptions{}, std::make_unique<FakeScreens>(), std::make_unique<NotesStore>(notesDir()));
}

// This runs even after a check has failed and left the test early, so the delegate is gone before
// the next init starts afresh.
void TestNoteWindow::cleanup()
{
    delegate_.reset();
}

void TestNoteWindow::identifiers()
{
    // Upper case digits in groups of 8, 4, 4, 4 and 12. The anchors also rule out the braces that
    // QUuid::toString() adds by default.
    const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    NoteWindow *first = AppDelegateProbe::makeNote(*delegate_, {0, 0, 240, 220}, QString());
    NoteWindow *second = AppDelegateProbe::makeNote(*delegate_, {0, 0, 240, 220}, QString());
    QVERIFY2(uuid.match(first->noteID()).hasMatch(), qPrintable(first->noteID()));
    QVERIFY(uuid.match(second->noteID()).hasMatch());
    QVERIFY(first->noteID() != second->noteID());
    // An identifier handed in is kept as given, even one that does not have the form of a UUID.
    QCOMPARE(
        AppDelegateProbe::makeNote(*delegate_, {0, 0, 240, 220}, QString(), QStringLiteral("A1"))
            ->noteID(),
        QStringLiteral("A1"));
    // An empty identifier passed explicitly is not the same as none passed: it stays empty, while
    // the notes above, made without the argument, were given fresh ones.
    NoteWindow *empty
        = AppDelegateProbe::makeNote(*delegate_, {0, 0, 240, 220}, QString(), QString());
    QVERIFY(empty->noteID().isEmpty());
}

void TestNoteWindow::madeNotShownAndAppended()
{
    NoteWindow *first
        = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QStringLiteral("Milk"));
    NoteWindow *second = AppDelegateProbe::makeNote(*delegate_, {300, 300, 240, 220}, QString());
    // A reference to the delegate's own list, in which the notes stand in the order they were
    // made.
    auto &notes = AppDelegateProbe::notes(*delegate_);
    QCOMPARE(notes.size(), size_t(2));
    QCOMPARE(notes[0].get(), first);
    QCOMPARE(notes[1].get(), second);
    QVERIFY(!first->isVisible());
    QVERIFY(!second->isVisible());
    QCOMPARE(first->textView()->toPlainText(), QStringLiteral("Milk"));
    QVERIFY(second->textView()->toPlainText().isEmpty());
    // The frame comes back as it was given, so turning it into Qt's coordinates and back loses
    // nothing, even for a note not yet shown.
    QCOMPARE(AppDelegateProbe::frameOf(*delegate_, *first), (Rect{200, 200, 240, 220}));
}

void TestNoteWindow::viewTree()
{
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QString());
    QVERIFY(window->isWindow());
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window->textView() && window->pauseButton() && window->closeButton());
    QCOMPARE(window->textView()->parentWidget(), window);
    QCOMPARE(window->pauseButton()->parentWidget(), window);
    // The pause button lies above the text, in the top band the text leaves free.
    const QList<QWidget *> children
        = window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Qt keeps sibling widgets in stacking order in the child list, so a later index means nearer
    // the front.
    QVERIFY(children.indexOf(window->pauseButton()) > children.indexOf(window->textView()));
    QCOMPARE(window->textView()->geometry().top(), NoteWindow::bandHeight);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the added 1.
    QCOMPARE(window->textView()->geometry().bottom() + 1, 220 - NoteWindow::bottomInset);
    QVERIFY(window->pauseButton()->geometry().bottom() < NoteWindow::bandHeight);
    QVERIFY(window->closeButton()->geometry().bottom() < NoteWindow::bandHeight);
    QVERIFY(window->closeButton()->geometry().left() < 20);
    // The note has not been shown, so isVisible() would be false here. isVisibleTo() asks whether
    // the button would appear once the note does.
    QVERIFY(window->pauseButton()->isVisibleTo(window));
    // The frame's y of 200 counts up from the bottom of a screen 900 high, while Qt counts down
    // from the top to the window's upper edge: 900 - 200 - 220 = 480.
    QCOMPARE(window->geometry(), QRect(200, 900 - 200 - 220, 240, 220));
}

void TestNoteWindow::textViewSettings()
{
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QString());
    NoteTextView *text = window->textView();
    QVERIFY(text->isUndoRedoEnabled());
    QCOMPARE(text->font().pixelSize(), 15);
    QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    const QColor ink = text->palette().color(QPalette::Text);
    // 0.15 * 255 is 38.25, which rounds to 38. Green is held to the same value below.
    QCOMPARE(ink.red(), qRound(0.15 * 255));
    QCOMPARE(ink.green(), ink.red());
    // A fully transparent base lets the note's own colour show behind the text.
    QCOMPARE(text->palette().color(QPalette::Base).alpha(), 0);
    // The text begins 10 points in from the note's left edge.
    const int textLeft = text->geometry().left() + text->viewport()->geometry().left()
        + int(text->document()->documentMargin());
    // Three offsets add up to this: the view within the note, the viewport within the view, and
    // the document's margin. Changing one of them means making up for it in another.
    QCOMPARE(textLeft, 10);
    // Pasted rich text arrives as plain text.
    text->insertPlainText(QStringLiteral("<b>bold</b>"));
    QCOMPARE(text->toPlainText(), QStringLiteral("<b>bold</b>"));
}

void TestNoteWindow::pauseButtonFrameFollowsResize()
{
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QString());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The button keeps 8 points to the right edge and 5 to the top: 240 - 20 - 8 = 212 across and
    // 220 - 20 - 5 = 195 up.
    QCOMPARE(buttonFrame(*window), (Rect{212, 195, 20, 20}));
    window->resize(300, 300);
    // The window system may confirm the new size later, so it is waited for before the button is
    // looked at.
    QTRY_COMPARE(window->size(), QSize(300, 300));
    // The same distances at the new size: 300 - 20 - 8 = 272 and 300 - 20 - 5 = 275. The button
    // moves with the corner and does not grow.
    QCOMPARE(buttonFrame(*window), (Rect{272, 275, 20, 20}));
    QCOMPARE(window->pauseButton()->size(), QSize(20, 20));
}

void TestNoteWindow::minimumSize()
{
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QString());
    QCOMPARE(window->minimumSize(), QSize(140, 100));
    window->show();
    window->resize(50, 40);
    // QWidget::resize() holds the size to the minimum at once, so no waiting is needed.
    QCOMPARE(window->size(), QSize(140, 100));

    // A smaller frame from the notes file is kept as it is, and saved back so.
    NoteWindow *small = AppDelegateProbe::makeNote(*delegate_, {700, 100, 50, 40}, QString());
    small->show();
    QCOMPARE(AppDelegateProbe::frameOf(*delegate_, *small), (Rect{700, 100, 50, 40}));
    // The resize below is to count as the user's, so the note must first be done with its own
    // placing.
    QTRY_VERIFY(!small->isBeingPlaced());
    // Made larger by the user, it cannot be made smaller than the usual minimum again.
    small->resize(200, 60);
    // Each side's minimum becomes the smaller of the note's size and the usual minimum. At 200 by
    // 60 the width gives min(200, 140) = 140 and the height min(60, 100) = 60. The change comes
    // once resizing has settled, so up to four times that delay is allowed.
    QTRY_COMPARE_WITH_TIMEOUT(small->minimumSize(), QSize(140, 60), NoteWindow::resizeSettleMs * 4);
    small->resize(50, 40);
    // Both sides asked for are below the new minimum, so both are held to it.
    QCOMPARE(small->size(), QSize(140, 60));
}

void TestNoteWindow::pauseLookFollowsStoredState_data()
{
    QTest::addColumn<bool>("paused");
    // As an int the symbol needs no metatype of its own to pass through the data table.
    QTest::addColumn<int>("symbol");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QColor>("tint");
    QTest::newRow("rising") << false << int(PauseSymbol::Pause) << QStringLiteral("Pause")
                            << QStringLiteral(
                                   "Notes rise to the front every 5 minutes. Click to pause.")
                            << QColor::fromRgbF(0.45F, 0.45F, 0.45F);
    QTest::newRow("paused") << true << int(PauseSymbol::Play) << QStringLiteral("Resume")
                            << QStringLiteral(
                                   "Paused: notes stay put. Click to have them rise to the "
                                   "front every 5 minutes again.")
                            << QColor::fromRgbF(0.7F, 0.45F, 0.2F);
}

void TestNoteWindow::pauseLookFollowsStoredState()
{
    QFETCH(bool, paused);
    QFETCH(int, symbol);
    QFETCH(QString, name);
    QFETCH(QString, toolTip);
    QFETCH(QColor, tint);
    // Stored before the note is made, since the test is about the look a note starts with, not
    // about a change while it is open.
    userDefaults::setRisingPaused(paused);
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QString());
    QCOMPARE(int(window->pauseButton()->symbol()), symbol);
    QCOMPARE(window->pauseButton()->accessibleName(), name);
    QCOMPARE(window->pauseButton()->toolTip(), toolTip);
    // rgb() compares 8 bits a channel and leaves out alpha, so the finer precision QColor keeps
    // inside does not matter.
    QCOMPARE(window->pauseButton()->tint().rgb(), tint.rgb());
}

void TestNoteWindow::typingUndoRedo()
{
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QString());
    window->show();
    window->activateWindow();
    // Keys and focus go to the active window, so nothing is typed before the note is that.
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->textView()->setFocus();
    QTest::keyClicks(window->textView(), QStringLiteral("milk/eggs"));
    QCOMPARE(window->textView()->toPlainText(), QStringLiteral("milk/eggs"));
    QTest::keyClick(window->textView(), Qt::Key_Return);
    QTest::keyClicks(window->textView(), QStringLiteral("bread"));
    QCOMPARE(window->textView()->toPlainText(), QStringLiteral("milk/eggs\nbread"));
    QTest::keyClick(window->textView(), Qt::Key_Z, Qt::ControlModifier);
    // Qt merges neighbouring keystrokes into one undo step, and how many is its own affair. The
    // test therefore asks just that the text is shorter than its full 15 characters, not what
    // exactly is left.
    QVERIFY(window->textView()->toPlainText().size() < QStringLiteral("milk/eggs\nbread").size());
    const QString undone = window->textView()->toPlainText();
    QTest::keyClick(window->textView(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // One redo brings back the whole of what one undo took away, whatever that was.
    QCOMPARE(window->textView()->toPlainText(), QStringLiteral("milk/eggs\nbread"));
    QVERIFY(undone != window->textView()->toPlainText());
}

// A focused note's cursor blinks while the user works, then stands still and shown: no timer
// wakes the program any more until the next input, after which it blinks again.
void TestNoteWindow::cursorStopsBlinkingWhenLeft()
{
    constexpr int timeoutMs = 1500;
    // The limit is shared by the program, not set per note. It is shortened before the note gets
    // its focus, and put back at the end for the tests that follow.
    CursorBlinkLimit::setTimeout(timeoutMs);
    // Read while the desktop's own value still holds: the limit later sets it to 0, and the value
    // read here is what must come back.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    // On a desktop whose cursor does not blink there would be nothing for this test to see stop.
    QVERIFY(flashTime > 0);
    BlinkCounter counter;
    qApp->installEventFilter(&counter);
    NoteWindow *window
        = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QStringLiteral("x"));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    NoteTextView *view = window->textView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    QTRY_VERIFY(counter.blinks > 0);
    // Past the timeout: no blink at all, and the cursor stays drawn.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::styleHints()->cursorFlashTime(), 0, 10 * timeoutMs);
    // Zeroed after the flash time has become 0, so that blinks from before do not count. Qt turns
    // the cursor on or off every half flash time, so a timer still running would fire about four
    // times in the wait below.
    counter.blinks = 0;
    QTest::qWait(2 * flashTime);
    QCOMPARE(counter.blinks, 0);
    const QRect cursor = view->cursorRect();
    const QImage shown = view->viewport()->grab().toImage();
    int ink = 0;
    // Looks down the middle column of the cursor and counts dark pixels. A cursor that had stopped
    // in its hidden half would leave that column nearly bare, while a drawn one fills more than
    // half of it: at a height of 18, at least 10 pixels.
    for (int y = cursor.top(); y <= cursor.bottom(); ++y)
        ink += qGray(shown.pixel(cursor.center().x(), y)) < 128 ? 1 : 0;
    QVERIFY2(ink > cursor.height() / 2, qPrintable(QString::number(ink)));
    // A key: the desktop's blinking again.
    QTest::keyClick(view, Qt::Key_A);
    // Compared without waiting: the key itself brings the desktop's flash time back, and the
    // blinks follow later.
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
    QTRY_VERIFY(counter.blinks > 0);
    // The counter lives on this function's stack, so the application must let go of it before the
    // test ends.
    qApp->removeEventFilter(&counter);
    CursorBlinkLimit::setTimeout(CursorBlinkLimit::defaultTimeoutMs);
}

// A note's records go to the writer thread: one that anybody still holds never changes, and only
// one that nobody else holds is written again for a later save, sparing a large note a fresh
// allocation at every keystroke.
void TestNoteWindow::recordsGivenOutNeverChange()
{
    // Made without the delegate, so that no controller or writer takes records too. Only the note
    // and this test hold them, and the test decides when one is let go.
    NoteWindow note(QColor(Qt::yellow), QRect(100, 100, 240, 220), QStringLiteral("milk"));
    const QtRect primary{0, 0, 1440, 900};
    std::shared_ptr<const SavedNote> first = note.savedRecord(primary);
    // A copy by value, to compare with later. The shared pointer alone would show any change made
    // in place.
    const SavedNote firstCopy = *first;
    QCOMPARE(first->text, std::string("milk"));
    QCOMPARE(note.savedRecord(primary), first); // nothing changed: the same record

    // The cursor starts at the beginning of the text, so it is moved to the end first to make the
    // keys append.
    QTest::keyClick(note.textView(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(note.textView(), QStringLiteral("!"));
    std::shared_ptr<const SavedNote> second = note.savedRecord(primary);
    QVERIFY(second != first);
    QCOMPARE(*first, firstCopy);
    QCOMPARE(second->text, std::string("milk!"));

    // Still held: never written into. Moved, the note gives a new record too.
    note.move(150, 120);
    std::shared_ptr<const SavedNote> third = note.savedRecord(primary);
    // The second and first records are both still held here, so the note may reuse neither.
    QVERIFY(third != second && third != first);
    QCOMPARE(*first, firstCopy);
    QCOMPARE(second->text, std::string("milk!"));
    QVERIFY(third->frame != second->frame);

    // Let go of by all but the note: the next record is written into it. The weak hold keeps the
    // record's ownership alive, so no fresh record can share it, whatever address the allocator
    // hands back: one that does is the released record itself, written anew.
    const std::weak_ptr<const SavedNote> released = first;
    // From here the first record is held by the note alone, while the second and third are still
    // held by the test. It is thus the one record free to be written again.
    first.reset();
    QVERIFY(!released.expired()); // the note keeps it for its memory
    // A copy on purpose: what the third record held before the next key.
    const SavedNote thirdCopy = *third; // NOLINT(performance-unnecessary-copy-initialization)
    QTest::keyClicks(note.textView(), QStringLiteral("?"));
    std::shared_ptr<const SavedNote> fourth = note.savedRecord(primary);
    // Neither pointer orders before the other, which means that both share one control block.
    QVERIFY(!fourth.owner_before(released) && !released.owner_before(fourth));
    // The reused record last held "milk" and the frame before the move. Text, identifier and frame
    // are checked so that nothing old is left in it.
    QCOMPARE(fourth->text, std::string("milk!?"));
    QCOMPARE(fourth->id, note.noteID().toStdString());
    QCOMPARE(fourth->frame, third->frame);
    QCOMPARE(second->text, std::string("milk!"));
    QCOMPARE(*third, thirdCopy);
}

// Through the controller and the writer: once the next write is done, nobody but the note holds
// a record any longer, and a later edit's record is written into it; the file holds every edit.
void TestNoteWindow::recordsReusedOnceWritten()
{
    NoteWindow *window
        = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QStringLiteral("milk"));
    const QtRect primary = FakeScreens().primaryGeometry();
    QTest::keyClick(window->textView(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(window->textView(), QStringLiteral("a"));
    AppDelegateProbe::finishSaving(*delegate_);
    // A weak pointer on purpose: a strong one would count as another holder and keep the record
    // from being reused. The note still holds it, so lock() on the next line gives a record.
    const std::weak_ptr<const SavedNote> written = window->savedRecord(primary);
    QCOMPARE(written.lock()->text, std::string("milka"));
    // Two more saves are needed. The write for "b" lets go of the record with "milka", and the one
    // for "c" can then be written into it.
    for (const char *key : {"b", "c"}) {
        QTest::keyClicks(window->textView(), QString::fromLatin1(key));
        AppDelegateProbe::finishSaving(*delegate_);
    }
    // Nothing has changed since the last save, so this is the record that was written, not a new
    // one.
    const std::shared_ptr<const SavedNote> last = window->savedRecord(primary);
    QVERIFY(!last.owner_before(written) && !written.owner_before(last));
    QCOMPARE(last->text, std::string("milkabc"));
    QFile file(notesDir() + QStringLiteral("/notes.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The quotation marks are part of the search, so the edit must be the whole JSON string and
    // not a piece of a longer one.
    QVERIFY2(file.readAll().contains("\"milkabc\""), "the last edit is not in the file");
}

void TestNoteWindow::closeButtonCloses()
{
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QString());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->closeButton()->accessibleName(), QStringLiteral("Close"));
    QCOMPARE(window->closeButton()->accessibleDescription(), QStringLiteral("Close this note"));
    // The tool tip doubles as the description for assistive technology, so the two must change
    // together.
    QCOMPARE(window->pauseButton()->accessibleDescription(), window->pauseButton()->toolTip());
    QVERIFY(!window->pauseButton()->accessibleDescription().isEmpty());
    QTest::mouseClick(window->closeButton(), Qt::LeftButton);
    // The note is still asked after the click that closed it, so it has to outlive its removal
    // from the delegate's list at least until here.
    QVERIFY(!window->isVisible());
    QVERIFY(AppDelegateProbe::notes(*delegate_).empty());
}

void TestNoteWindow::titleFollowsFirstLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("empty") << QString() << QStringLiteral("Empty Note");
    // Lines of nothing but spaces count as empty, so the title falls back to the same words as for
    // no text.
    QTest::newRow("blank") << QStringLiteral("\n  \n") << QStringLiteral("Empty Note");
    QTest::newRow("first line") << QStringLiteral("Buy milk\nand eggs")
                                << QStringLiteral("Buy milk");
    // Blank lines are passed over, and the spaces before the first words are trimmed from the
    // title.
    QTest::newRow("after blank blocks")
        << QStringLiteral("\n\n  Dentist 9:30") << QStringLiteral("Dentist 9:30");
    // Qt takes "[*]" in a window title as the place of its modified mark and removes it, so a note
    // that begins so needs it escaped.
    QTest::newRow("Qt's modified mark is text here")
        << QStringLiteral("[*] groceries") << QStringLiteral("[*] groceries");
}

// What the window system is told the window is called, after Qt's reading of its placeholder.
void TestNoteWindow::titleFollowsFirstLine()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, text);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The title is read from the QWindow, which exists once the note has been shown, and not from
    // windowTitle(), which would still hold the escaped form.
    QCOMPARE(window->windowHandle()->title(), title);
    // The text itself is left as it was.
    QCOMPARE(window->textView()->toPlainText(), text);
}

void TestNoteWindow::titleFollowsTypingLater()
{
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QString());
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->textView()->setFocus();
    QTest::keyClicks(window->textView(), QStringLiteral("Call Anna"));
    // Not on the keystroke itself, but soon after.
    QCOMPARE(window->windowHandle()->title(), QStringLiteral("Empty Note"));
    // Four times the delay leaves a slow machine room without making the test wait longer than it
    // must.
    QTRY_COMPARE_WITH_TIMEOUT(
        window->windowHandle()->title(), QStringLiteral("Call Anna"), NoteWindow::titleDelayMs * 4);
    // Home and Return put an empty line above "Call Anna", and Up goes back to it. "Flat" then
    // becomes the first line, and the title must follow it although the old line is still there.
    QTest::keyClick(window->textView(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(window->textView(), Qt::Key_Return);
    QTest::keyClick(window->textView(), Qt::Key_Up);
    QTest::keyClicks(window->textView(), QStringLiteral("Flat"));
    QTRY_COMPARE_WITH_TIMEOUT(
        window->windowHandle()->title(), QStringLiteral("Flat"), NoteWindow::titleDelayMs * 4);
    window->textView()->selectAll();
    QTest::keyClick(window->textView(), Qt::Key_Delete);
    QTRY_COMPARE_WITH_TIMEOUT(window->windowHandle()->title(), QStringLiteral("Empty Note"),
        NoteWindow::titleDelayMs * 4);
}

void TestNoteWindow::toolTipsOnNotesWithoutFocus()
{
    NoteWindow *idle = AppDelegateProbe::makeNote(*delegate_, {200, 200, 240, 220}, QString());
    NoteWindow *active = AppDelegateProbe::makeNote(*delegate_, {600, 200, 240, 220}, QString());
    idle->show();
    active->show();
    active->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(active));
    // Qt by default shows no tool tips in a window that is not active, so the test means something
    // only while the other note has the focus.
    QVERIFY(!idle->isActiveWindow());
    for (QWidget *button : {static_cast<QWidget *>(idle->pauseButton()),
             static_cast<QWidget *>(idle->closeButton())}) {
        // Clears the tip of the button before, which could otherwise still be showing.
        QToolTip::hideText();
        // The pointer comes to rest on the button, as Qt's tool tip timer wants it.
        QTest::mouseMove(button, button->rect().center() - QPoint(2, 2));
        QTest::mouseMove(button, button->rect().center());
        // The tip comes after Qt's own delay, so it is waited for. Its text is compared too, to
        // tell the two buttons apart.
        QTRY_VERIFY2(QToolTip::isVisible() && QToolTip::text() == button->toolTip(),
            qPrintable(QToolTip::text()));
    }
    QToolTip::hideText();
}

void TestNoteWindow::signsNeverCoverTheButtons_data()
{
    QTest::addColumn<QSize>("size");
    // How many of the two signs, the save problem mark and the kept copy button, find room at this
    // size.
    QTest::addColumn<int>("shown");
    QTest::newRow("the smallest a file may give") << QSize(50, 40) << 0;
    QTest::newRow("room for one sign") << QSize(80, 100) << 1;
    QTest::newRow("the smallest the user may make") << QSize(140, 100) << 2;
    QTest::newRow("a new note") << QSize(240, 220) << 2;
}

// Whatever the note's size, its signs and its buttons do not overlap; a sign without room hides,
// and what it says is told on the band.
void TestNoteWindow::signsNeverCoverTheButtons()
{
    QFETCH(QSize, size);
    QFETCH(int, shown);
    NoteWindow *note = AppDelegateProbe::makeNote(
        *delegate_, {100, 100, double(size.width()), double(size.height())}, QString());
    // Both signs are called for, so one that is hidden is hidden for want of room and not because
    // it has nothing to say.
    note->setSaveProblem(QStringLiteral("the disk is full"));
    note->setKeptCopyNotice(QStringLiteral("another version is kept"));
    note->show();
    QVERIFY(QTest::qWaitForWindowExposed(note));
    // If the size were held to the usual minimum, the small rows would test a larger note than
    // they name.
    QCOMPARE(note->size(), size);
    const QList<QWidget *> signs{note->saveProblemMark(), note->keptCopyButton()};
    const QList<QWidget *> buttons{note->closeButton(), note->pauseButton()};
    QStringList untold;
    int visible = 0;
    for (QWidget *sign : signs) {
        // isHidden() asks about the sign itself, whatever the state of the note around it.
        if (sign->isHidden()) {
            untold.append(sign->accessibleDescription());
            continue;
        }
        ++visible;
        // A visible sign is compared with both buttons and with the other sign, leaving out itself
        // and what is hidden.
        for (const QWidget *other : buttons + signs) {
            if (other != sign && !other->isHidden())
                QVERIFY2(!sign->geometry().intersects(other->geometry()),
                    qPrintable(sign->accessibleName() + " covers " + other->accessibleName()));
        }
        QVERIFY(note->rect().contains(sign->geometry()));
    }
    QCOMPARE(visible, shown);
    // The band between the buttons tells what the hidden signs would.
    QToolTip::hideText();
    // A point near the top, right of the close button: min(50 - 30, 26) = 20 in the smallest note,
    // and 26 in the other three rows.
    const QPoint band(std::min(size.width() - 30, 26), 3);
    // The event is sent straight to the note, so there is no pointer to rest and no tool tip delay
    // to wait for.
    QHelpEvent help(QEvent::ToolTip, band, note->mapToGlobal(band));
    QCoreApplication::sendEvent(note, &help);
    for (const QString &explanation : std::as_const(untold))
        QVERIFY2(QToolTip::text().contains(explanation), qPrintable(QToolTip::text()));
    // This holds both ways: with both signs showing, the band must give no tip at all.
    QCOMPARE(QToolTip::isVisible(), !untold.isEmpty());
    QToolTip::hideText();
}

void TestNoteWindow::edgesAt_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<Qt::Edges>("edges");
    // In a 240 by 220 note: 5 points of grip along each edge, corners 14 points along the edge.
    QTest::newRow("middle") << QPoint(120, 110) << Qt::Edges();
    QTest::newRow("left") << QPoint(2, 110) << Qt::Edges(Qt::LeftEdge);
    // The left grip covers x 0 to 4, so 5 is the first point beyond it.
    QTest::newRow("just inside the left grip") << QPoint(5, 110) << Qt::Edges();
    QTest::newRow("right") << QPoint(238, 110) << Qt::Edges(Qt::RightEdge);
    // The right grip begins at 240 - 5 = 235, so 234 is the last point before it.
    QTest::newRow("just inside the right grip") << QPoint(234, 110) << Qt::Edges();
    QTest::newRow("top") << QPoint(120, 2) << Qt::Edges(Qt::TopEdge);
    QTest::newRow("bottom") << QPoint(120, 218) << Qt::Edges(Qt::BottomEdge);
    QTest::newRow("top left corner") << QPoint(2, 2) << (Qt::TopEdge | Qt::LeftEdge);
    // Along the top edge, x 10 is less than 14 and still belongs to the corner, though it lies
    // outside the left grip. In the next row x 20 is past it.
    QTest::newRow("top edge near the left corner") << QPoint(10, 2) << (Qt::TopEdge | Qt::LeftEdge);
    QTest::newRow("top edge past the corner") << QPoint(20, 2) << Qt::Edges(Qt::TopEdge);
    QTest::newRow("right edge near the top") << QPoint(237, 10) << (Qt::TopEdge | Qt::RightEdge);
    // The corner reaches up from the bottom to 220 - 14 = 206, so y 210 on the right edge falls in
    // it, though the bottom grip itself starts at 215.
    QTest::newRow("bottom right corner") << QPoint(237, 210) << (Qt::BottomEdge | Qt::RightEdge);
    QTest::newRow("left edge near the bottom") << QPoint(4, 215) << (Qt::BottomEdge | Qt::LeftEdge);
}

void TestNoteWindow::edgesAt()
{
    QFETCH(QPoint, pos);
    QFETCH(Qt::Edges, edges);
    // The function takes position and size alone, so no note has to be made.
    QCOMPARE(EdgeResizer::edgesAt(pos, QSize(240, 220)), edges);
}

// The class with Q_OBJECT is defined here and not in a header, so its generated code is included
// below, after the class.
PEMBLET_OFFSCREEN_TEST_MAIN(TestNoteWindow)
#include "tst_notewindow.moc"
