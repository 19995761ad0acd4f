#include "appdelegateprobe.h"
#include "fakescreens.h"
#include "testmain.h"

#include "notes/closebutton.h"
#include "notes/faithfultext.h"
#include "notes/keptcopybutton.h"
#include "notes/notetextview.h"
#include "notes/notewindow.h"
#include "notes/saveproblemmark.h"
#include "platform/userdefaults.h"
#include "storage/notescodec.h"
#include "storage/notesstore.h"

#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

class TestStorage final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newNoteIsSavedAtOnce();
    void savesOncePerEvent();
    void editsDuringAWriteAreSavedAfterIt();
    void everySaveHoldsEveryNoteAsOnScreen();
    void placingByTheWindowManagerSavesNothing();
    void hugeFrameOpensOnTheScreen();
    void textKeptExactly_data();
    void textKeptExactly();
    void closeRemovesByIdentity();
    void closeNotificationsThatAreNotNotes();
    void restoresInFileOrder();
    void saveWhileRestoringWritesNothing();
    void longStartLetsTheUserWork();
    void lastNotePaintsBeforeTheOthersOpen();
    void longStartLeavesTheFocusToTheUser_data();
    void longStartLeavesTheFocusToTheUser();
    void quittingDuringALongStartKeepsEveryNote();
    void restoreCentresNotesOnNoScreen();
    void restoreWithoutScreensKeepsFrames();
    void loginLaunch_data();
    void loginLaunch();
    void loginLaunchThatRestoresGoesOn();
    void unreadableFileIsSetAside_data();
    void unreadableFileIsSetAside();
    void failedSavesKeepTheOldFile();
    void failingSavesShowOnEveryNote();
    void failedSaveIsTriedAgain_data();
    void failedSaveIsTriedAgain();
    void retryAsksUntilSavingWorks();
    void notesLargerThanAStartReadsAreNotWritten();
    void otherProgramsVersionShowsOnEveryNote();
    void manyKeptVersionsAreCounted();
    void quittingKeepsEveryNote_data();
    void quittingKeepsEveryNote();
    void closingTheLastNoteSavesAnEmptyList();
    void closingEveryNoteOpenWhileOthersOpen();
    void quittingWhileSavingFails_data();
    void quittingWhileSavingFails();

private:
    AppDelegate &make(const LaunchOptions &options = {},
        std::unique_ptr<Screens> screens = std::make_unique<FakeScreens>());
    std::unique_ptr<AppDelegate> delegate_;
};

namespace {

QString notesPath()
{
    return notesDir() + QStringLiteral("/notes.json");
}

int modeOf(const QString &path)
{
    struct stat info = {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The controller of the test at hand, whose writer the checks of the notes file wait for.
AppDelegate *current = nullptr;

// Waits until what the controller saved is written and its outcome handled.
void finishSaving()
{
    if (current)
        AppDelegateProbe::finishSaving(*current);
}

// Types `text` one key at a time, each key's save written before the next key.
void typeSaved(QWidget *view, const QString &text)
{
    for (const QChar c : text) {
        QTest::keyClicks(view, QString(c));
        finishSaving();
    }
}

// Whether every note shows the band sign `sign` gives (shown) or none does.
bool everyNoteShows(const auto &notes, auto sign, bool shown)
{
    return std::all_of(notes.begin(), notes.end(), [&](const auto &note) {
        return std::invoke(sign, *note)->isVisibleTo(note.get()) == shown;
    });
}

QByteArray readNotes()
{
    finishSaving();
    QFile file(notesPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeNotes(const QByteArray &bytes)
{
    QDir().mkpath(notesDir());
    QFile file(notesPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

const QByteArray threeNotes
    = R"([{"id":"A1","text":"Milk","frame":"{{200, 200}, {240, 220}}"},)"
      R"({"id":"B2","text":"line one\nsay \"hi\" to a\/b","frame":"{{300, 150}, {260, 230}}"},)"
      R"({"id":"C3","text":"","frame":"{{400, 100}, {240, 220}}"}])";

// `count` notes in a grid on the screen, as the notes file holds them.
std::vector<SavedNote> manyNotes(int count)
{
    std::vector<SavedNote> notes;
    notes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        notes.push_back({"N" + std::to_string(i), "text " + std::to_string(i),
            "{{" + std::to_string(20 + i % 10 * 100) + ", " + std::to_string(100 + i / 10 % 6 * 100)
                + "}, {200, 160}}"});
    }
    return notes;
}

// Runs `step` inside the application's event loop and returns when the loop ends.
void runLoop(const std::function<void()> &step)
{
    QTimer::singleShot(0, step);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

// Runs `step` inside the application's event loop and returns the loop's exit code once it ends,
// or -1 when it did not end within 20 s.
int exitCodeOfLoop(const std::function<void()> &step)
{
    QTimer::singleShot(0, step);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    watchdog.start(20000);
    return QCoreApplication::exec();
}

// The question a quit asks, when one is shown.
QMessageBox *shownQuestion()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Clicks the button of the shown question whose text begins with `text`, once it is shown.
void answerWhenAsked(const QString &text, const std::function<void(QMessageBox &)> &before = {})
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text, before] {
        QMessageBox *box = shownQuestion();
        if (!box)
            return;
        poll->deleteLater();
        poll->stop();
        if (before)
            before(*box);
        for (QAbstractButton *button : box->buttons()) {
            if (button->text().remove(u'&').startsWith(text))
                button->click();
        }
    });
    poll->start(20);
}

// The notes directory gone, a file in its place: no save can work until it is a directory again.
void breakNotesDirectory()
{
    QVERIFY(QDir(notesDir()).removeRecursively());
    QFile blocker(notesDir());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
}

void mendNotesDirectory()
{
    QVERIFY(QFile::remove(notesDir()));
    QVERIFY(QDir().mkpath(notesDir()));
}

} // namespace

void TestStorage::init()
{
    startAfresh();
}

void TestStorage::cleanup()
{
    current = nullptr;
    delegate_.reset();
    QDir(notesDir()).removeRecursively();
}

AppDelegate &TestStorage::make(const LaunchOptions &options, std::unique_ptr<Screens> screens)
{
    delegate_ = std::make_unique<AppDelegate>(
        options, std::move(screens), std::make_unique<NotesStore>(notesDir()));
    current = delegate_.get();
    return *delegate_;
}

void TestStorage::saveWhileRestoringWritesNothing()
{
    writeNotes(threeNotes);
    auto screens = std::make_unique<FakeScreens>();
    FakeScreens *seen = screens.get();
    AppDelegate &d = make({}, std::move(screens));
    // A save asked for while the notes come back one by one, as an event handled meanwhile
    // would: written, it would replace the file with the notes restored so far.
    seen->onAsked = [&d] { AppDelegateProbe::save(d); };
    QCOMPARE(AppDelegateProbe::restoreNotes(d), 3);
    seen->onAsked = nullptr;
    QCOMPARE(readNotes(), threeNotes);
    AppDelegateProbe::save(d);
    QVERIFY(readNotes().contains(R"("id":"C3")"));
}

void TestStorage::newNoteIsSavedAtOnce()
{
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    const NoteWindow *note = AppDelegateProbe::notes(d).front().get();
    QCOMPARE(readNotes(),
        QByteArray(R"([{"id":")") + note->noteID().toUtf8()
            + R"(","text":"","frame":"{{600, 340}, {240, 220}}"}])");
    QCOMPARE(modeOf(notesPath()), 0600);
    QCOMPARE(modeOf(notesDir()), 0700);
}

// Keys typed while a large note is being written wait for that write, then go to the file
// together: none is lost, and the last state is what the file holds.
void TestStorage::editsDuringAWriteAreSavedAfterIt()
{
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    NoteWindow *note = AppDelegateProbe::makeNote(
        d, {200, 200, 240, 220}, QString(20'000'000, u'w'), QStringLiteral("BIG"));
    AppDelegateProbe::save(d);
    QString typed;
    for (int key = 0; key < 200 && !AppDelegateProbe::savePending(d); ++key) {
        QTest::keyClicks(note->textView(), QStringLiteral("k"));
        typed += u'k';
    }
    QVERIFY2(AppDelegateProbe::savePending(d), "no key came while the note was being written");
    QTest::keyClicks(note->textView(), QStringLiteral("!"));
    typed += u'!';
    // The write's outcome brings the waiting save, which holds every key.
    QTRY_VERIFY_WITH_TIMEOUT(!AppDelegateProbe::savePending(d), 30000);
    const auto saved = decodeNotes(readNotes().toStdString());
    QVERIFY(saved && saved->size() == 2);
    QCOMPARE(QString::fromStdString(saved->back().text), typed + QString(20'000'000, u'w'));
}

void TestStorage::savesOncePerEvent()
{
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    NoteWindow *note = AppDelegateProbe::notes(d).front().get();
    finishSaving();
    QSignalSpy writes(&d, &AppDelegate::notesFileWritten);

    typeSaved(note->textView(), QStringLiteral("a/b"));
    QCOMPARE(writes.count(), 3);
    QVERIFY(readNotes().contains(R"("text":"a\/b")"));

    QTest::keyClick(note->textView(), Qt::Key_Z, Qt::ControlModifier);
    finishSaving();
    QCOMPARE(writes.count(), 4);
    // What undo left is what the file holds, not the text before it.
    const auto saved = decodeNotes(readNotes().toStdString());
    QVERIFY(saved && saved->size() == 1);
    QCOMPARE(QString::fromStdString(saved->front().text), note->textView()->toPlainText());
    QVERIFY(note->textView()->toPlainText() != QStringLiteral("a/b"));

    // The window manager's placing of the shown note is over; from now on moves are the user's.
    QTRY_VERIFY(!note->isBeingPlaced());
    note->move(note->x() + 30, note->y() + 10);
    finishSaving();
    QCOMPARE(writes.count(), 5);
    QVERIFY(readNotes().contains(R"("frame":"{{630, 330}, {240, 220}}")"));

    // A burst of resize steps is one finished resize.
    for (int width = 250; width <= 300; width += 10)
        note->resize(width, 240);
    finishSaving();
    QCOMPARE(writes.count(), 5);
    QTRY_COMPARE(writes.count(), 6);
    QVERIFY(readNotes().contains(R"({300, 240})"));
    QTest::qWait(NoteWindow::resizeSettleMs * 2);
    finishSaving();
    QCOMPARE(writes.count(), 6);
}

// A save holds every note as it is on screen, not only the one that changed: a note the window
// manager moved while placing it, and every frame once the primary screen is another.
void TestStorage::everySaveHoldsEveryNoteAsOnScreen()
{
    writeNotes(threeNotes);
    auto screens = std::make_unique<FakeScreens>();
    FakeScreens *seen = screens.get();
    AppDelegate &d = make({}, std::move(screens));
    AppDelegateProbe::launch(d);
    auto &notes = AppDelegateProbe::notes(d);
    const auto frames = [] {
        QStringList found;
        if (const auto records = decodeNotes(readNotes().toStdString())) {
            for (const SavedNote &record : *records)
                found << QString::fromStdString(record.frame);
        }
        return found;
    };
    typeSaved(notes[2]->textView(), QStringLiteral("x"));
    QCOMPARE(frames(),
        (QStringList{
            "{{200, 200}, {240, 220}}", "{{300, 150}, {260, 230}}", "{{400, 100}, {240, 220}}"}));

    QVERIFY(notes[0]->isBeingPlaced());
    notes[0]->move(notes[0]->x() + 15, notes[0]->y() + 5);
    typeSaved(notes[2]->textView(), QStringLiteral("y"));
    QCOMPARE(frames(),
        (QStringList{
            "{{215, 195}, {240, 220}}", "{{300, 150}, {260, 230}}", "{{400, 100}, {240, 220}}"}));

    // A taller primary screen: the notes stay where they are, their frames count from its foot.
    seen->setPrimaryGeometry({0, 0, 1440, 1000});
    typeSaved(notes[2]->textView(), QStringLiteral("z"));
    QCOMPARE(frames(),
        (QStringList{
            "{{215, 295}, {240, 220}}", "{{300, 250}, {260, 230}}", "{{400, 200}, {240, 220}}"}));
    QVERIFY(readNotes().contains(R"("id":"C3","text":"xyz")"));
}

void TestStorage::placingByTheWindowManagerSavesNothing()
{
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    NoteWindow *note = AppDelegateProbe::notes(d).front().get();
    const QByteArray placed = readNotes();
    QSignalSpy writes(&d, &AppDelegate::notesFileWritten);
    // As a window manager keeping the new note on the screen would, right as it maps it.
    QVERIFY(note->isBeingPlaced());
    note->move(note->x() - 40, note->y() + 20);
    note->resize(260, 230);
    QTRY_VERIFY(!note->isBeingPlaced());
    QTest::qWait(NoteWindow::resizeSettleMs * 2);
    finishSaving();
    QCOMPARE(writes.count(), 0);
    QCOMPARE(readNotes(), placed);
    // The next change the user makes saves what is on screen.
    QTest::keyClicks(note->textView(), QStringLiteral("x"));
    QVERIFY2(
        readNotes().contains(R"("frame":"{{560, 310}, {260, 230}}")"), readNotes().constData());
}

void TestStorage::hugeFrameOpensOnTheScreen()
{
    writeNotes(R"([{"id":"H1","text":"","frame":"{{0, 0}, {100000, 100000}}"}])");
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    NoteWindow *note = AppDelegateProbe::notes(d).front().get();
    QCOMPARE(note->size(), QSize(1440, 900));
    // Its record keeps the saved frame through an edit, until the user moves the note.
    QTest::keyClicks(note->textView(), QStringLiteral("big"));
    QVERIFY2(
        readNotes().contains(R"("frame":"{{0, 0}, {100000, 100000}}")"), readNotes().constData());
    QTRY_VERIFY(!note->isBeingPlaced());
    note->move(note->x() + 10, note->y());
    QVERIFY2(readNotes().contains(R"("frame":"{{10, 0}, {1440, 900}}")"), readNotes().constData());
}

void TestStorage::textKeptExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no-break space") << QStringLiteral("10\u00a0km");
    QTest::newRow("CR LF") << QStringLiteral("one\r\ntwo\r\n");
    QTest::newRow("CR") << QStringLiteral("one\rtwo");
    QTest::newRow("line separator") << QStringLiteral("line\u2028two");
    QTest::newRow("paragraph separator") << QStringLiteral("one\u2029two");
    QTest::newRow("Qt's frame marks") << QStringLiteral("a\uFDD0b\uFDD1c");
    QTest::newRow("all of them") << QStringLiteral("10\u00a0km\r\nline\u2028two\u2029x\ry\n");
    QTest::newRow("a line held in pieces") << QStringLiteral("10\u00a0km\r\n")
            + QStringLiteral("lorem\u00a0ipsum\u2028dolor sit amet ").repeated(4000)
            + QStringLiteral("\r\nx\ry\n");
}

// A note's text goes through restore, saves, an edit elsewhere, an edit of its own and its undo
// with every character it was given.
void TestStorage::textKeptExactly()
{
    QFETCH(QString, text);
    writeNotes(QByteArray::fromStdString(
        encodeNotes({{"T1", text.toStdString(), "{{100, 100}, {240, 220}}"},
            {"T2", "other", "{{400, 100}, {240, 220}}"}})));
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    auto &notes = AppDelegateProbe::notes(d);
    QCOMPARE(notes.size(), size_t(2));
    NoteTextView *view = notes[0]->textView();
    const auto saved = [] {
        const auto records = decodeNotes(readNotes().toStdString());
        return records ? QString::fromStdString(records->at(0).text) : QStringLiteral("<none>");
    };
    QCOMPARE(NoteTextView::heldText(view->document()->firstBlock(), view->document()->lastBlock()),
        asTextViewHolds(text));

    AppDelegateProbe::save(d);
    QCOMPARE(saved(), text);
    QTest::keyClicks(notes[1]->textView(), QStringLiteral("!"));
    QCOMPARE(saved(), text);
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, QStringLiteral("x"));
    QCOMPARE(saved(), text + u'x');
    view->moveCursor(QTextCursor::Start);
    QTest::keyClicks(view, QStringLiteral("y"));
    QCOMPARE(saved(), u'y' + text + u'x');
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(saved(), text);
}

void TestStorage::closeRemovesByIdentity()
{
    AppDelegate &d = make();
    auto &notes = AppDelegateProbe::notes(d);
    NoteWindow *first = AppDelegateProbe::makeNote(d, {100, 100, 240, 220}, QStringLiteral("one"));
    NoteWindow *twice = AppDelegateProbe::makeNote(d, {200, 100, 240, 220}, QStringLiteral("two"));
    NoteWindow *last = AppDelegateProbe::makeNote(d, {300, 100, 240, 220}, QStringLiteral("three"));
    QSignalSpy writes(&d, &AppDelegate::notesFileWritten);

    d.windowWillClose(twice);
    finishSaving();
    QCOMPARE(notes.size(), size_t(2));
    QCOMPARE(notes[0].get(), first);
    QCOMPARE(notes[1].get(), last);
    QCOMPARE(writes.count(), 1);
    QVERIFY(readNotes().contains("one") && readNotes().contains("three")
        && !readNotes().contains("two"));

    // A note window that is not listed: nothing removed, the file written all the same.
    NoteWindow stranger(Qt::red);
    d.windowWillClose(&stranger);
    finishSaving();
    QCOMPARE(notes.size(), size_t(2));
    QCOMPARE(writes.count(), 2);

    // The close button of a shown note goes the same way.
    first->show();
    QTest::mouseClick(reinterpret_cast<QWidget *>(first->closeButton()), Qt::LeftButton);
    finishSaving();
    QCOMPARE(notes.size(), size_t(1));
    QCOMPARE(writes.count(), 3);
}

void TestStorage::closeNotificationsThatAreNotNotes()
{
    AppDelegate &d = make();
    AppDelegateProbe::makeNote(d, {100, 100, 240, 220}, QStringLiteral("one"));
    QSignalSpy writes(&d, &AppDelegate::notesFileWritten);
    d.windowWillClose(nullptr);
    finishSaving();
    QCOMPARE(writes.count(), 0);
    QCOMPARE(AppDelegateProbe::notes(d).size(), size_t(1));
}

void TestStorage::restoresInFileOrder()
{
    writeNotes(threeNotes);
    auto screens = std::make_unique<FakeScreens>();
    FakeScreens *screensSeen = screens.get();
    AppDelegate &d = make({}, std::move(screens));
    QSignalSpy writes(&d, &AppDelegate::notesFileWritten);
    QCOMPARE(AppDelegateProbe::restoreNotes(d), 3);
    QVERIFY(!AppDelegateProbe::restoring(d));

    auto &notes = AppDelegateProbe::notes(d);
    QCOMPARE(notes.size(), size_t(3));
    QCOMPARE(notes[0]->noteID(), QStringLiteral("A1"));
    QCOMPARE(notes[1]->noteID(), QStringLiteral("B2"));
    QCOMPARE(notes[2]->noteID(), QStringLiteral("C3"));
    QCOMPARE(notes[1]->textView()->toPlainText(), QStringLiteral("line one\nsay \"hi\" to a/b"));
    QCOMPARE(AppDelegateProbe::frameOf(d, *notes[1]), (Rect{300, 150, 260, 230}));
    for (const auto &note : notes)
        QVERIFY(note->isVisible());
    QCOMPARE(screensSeen->askedCount, 3);
    QTRY_COMPARE(QApplication::activeWindow(), notes[2].get());

    // Restoring wrote nothing, also once the windows have settled.
    QTest::qWait(NoteWindow::resizeSettleMs * 2);
    finishSaving();
    QCOMPARE(writes.count(), 0);
    QCOMPARE(readNotes(), threeNotes);

    // The next change writes every note, in order.
    QTest::keyClicks(notes[2]->textView(), QStringLiteral("x"));
    finishSaving();
    QCOMPARE(writes.count(), 1);
    const QByteArray saved = readNotes();
    QVERIFY(saved.indexOf("A1") < saved.indexOf("B2") && saved.indexOf("B2") < saved.indexOf("C3"));
    QVERIFY(saved.contains(R"("id":"C3","text":"x")"));
}

// A start of many notes opens them a few at a time, the event loop turning between: a note shown
// can be typed into meanwhile, and that save holds every note of the file, those not opened yet
// as they were read.
void TestStorage::longStartLetsTheUserWork()
{
    const std::vector<SavedNote> file = manyNotes(150);
    writeNotes(QByteArray::fromStdString(encodeNotes(file)));
    AppDelegate &d = make();
    d.applicationDidFinishLaunching();
    auto &notes = AppDelegateProbe::notes(d);
    QVERIFY2(
        !notes.empty() && notes.size() < file.size(), qPrintable(QString::number(notes.size())));
    QVERIFY(!AppDelegateProbe::restoring(d));
    // The last saved note opens first, with the focus: the one the user looks at first.
    NoteWindow *first = notes.front().get();
    QCOMPARE(first->noteID().toStdString(), file.back().id);
    QTest::keyClicks(first->textView(), QStringLiteral("typed "));
    std::vector<SavedNote> expected = file;
    expected.back().text = "typed " + file.back().text;
    const auto saved = decodeNotes(readNotes().toStdString());
    QVERIFY(saved);
    QCOMPARE(saved->size(), expected.size());
    QVERIFY(*saved == expected);
    QTRY_COMPARE(notes.size(), file.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        QCOMPARE(notes[i]->noteID().toStdString(), file[i].id);
}

// The note the user looks at first, the last saved one, which gets the focus, opens alone and
// paints before any other is made; the others then open in the file's order, behind it.
void TestStorage::lastNotePaintsBeforeTheOthersOpen()
{
    const std::vector<SavedNote> file = manyNotes(40);
    writeNotes(QByteArray::fromStdString(encodeNotes(file)));
    AppDelegate &d = make();
    d.applicationDidFinishLaunching();
    auto &notes = AppDelegateProbe::notes(d);
    QCOMPARE(notes.size(), std::size_t(1));
    NoteWindow *last = notes.front().get();
    QCOMPARE(last->noteID().toStdString(), file.back().id);
    std::optional<std::size_t> openWhenPainted;
    connect(last, &NoteWindow::firstPainted, this, [&] { openWhenPainted = notes.size(); });
    QTRY_COMPARE(notes.size(), file.size());
    QCOMPARE(openWhenPainted, std::optional<std::size_t>(1));
    for (std::size_t i = 0; i < notes.size(); ++i)
        QCOMPARE(notes[i]->noteID().toStdString(), file[i].id);
}

// Stands for a window manager that leaves the focus where it is when a window shown without asking
// for it maps, as most do; Qt's offscreen platform focuses every window it shows. The window that
// had the focus is active again before anything else runs.
class FocusKeepingWindowManager final : public QObject {
public:
    explicit FocusKeepingWindowManager(QWidget *focused) : focused_(focused)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *now) {
            QWidget *window = QApplication::activeWindow();
            if (quietlyShown_.remove(now))
                QApplication::setActiveWindow(focused_);
            else if (window && window->windowHandle() == now)
                focused_ = window;
        });
    }
    ~FocusKeepingWindowManager() override { qApp->removeEventFilter(this); }
    FocusKeepingWindowManager(const FocusKeepingWindowManager &) = delete;
    FocusKeepingWindowManager &operator=(const FocusKeepingWindowManager &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->testAttribute(Qt::WA_ShowWithoutActivating))
                quietlyShown_.insert(widget->windowHandle());
        }
        return false;
    }

private:
    QPointer<QWidget> focused_;
    QSet<QWindow *> quietlyShown_;
};

void TestStorage::longStartLeavesTheFocusToTheUser_data()
{
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("focused");
    // The user works in another program meanwhile: the start ends as a start does.
    QTest::newRow("nothing") << QString() << QStringLiteral("last");
    // The window manager makes the note pressed in active later than the note hears the press.
    QTest::newRow("key") << QStringLiteral("key") << QStringLiteral("other program");
    QTest::newRow("click") << QStringLiteral("click") << QStringLiteral("other program");
    QTest::newRow("focus") << QStringLiteral("focus") << QStringLiteral("chosen");
    QTest::newRow("new note") << QStringLiteral("new") << QStringLiteral("made");
    QTest::newRow("reopen") << QStringLiteral("reopen") << QStringLiteral("made");
}

// Once a long start is over, the last saved note gets the focus, unless the user chose another
// note meanwhile, whether or not the window manager has made it active yet.
void TestStorage::longStartLeavesTheFocusToTheUser()
{
    QFETCH(QString, act);
    QFETCH(QString, focused);
    QWidget otherProgram;
    otherProgram.show();
    QTRY_VERIFY(otherProgram.isActiveWindow());
    const FocusKeepingWindowManager windowManager(&otherProgram);
    const std::vector<SavedNote> file = manyNotes(150);
    writeNotes(QByteArray::fromStdString(encodeNotes(file)));
    AppDelegate &d = make();
    d.applicationDidFinishLaunching();
    auto &notes = AppDelegateProbe::notes(d);
    const QPointer<NoteWindow> last = notes.front().get();
    // A note of the first few the start shows after the last one, once more have been shown.
    QTRY_VERIFY(notes.size() > 1);
    NoteWindow *chosen = notes.front().get();
    const std::size_t firstShown = notes.size();
    QTRY_VERIFY(notes.size() > firstShown);
    QVERIFY(chosen != last && !AppDelegateProbe::startSettled(d));
    QSignalSpy focusChanges(qApp, &QGuiApplication::focusWindowChanged);
    if (act == QStringLiteral("key"))
        QTest::keyClicks(chosen->textView(), QStringLiteral("x"));
    else if (act == QStringLiteral("click"))
        QTest::mouseClick(chosen->textView()->viewport(), Qt::LeftButton);
    else if (act == QStringLiteral("focus"))
        chosen->activateWindow();
    else if (act == QStringLiteral("new"))
        AppDelegateProbe::commands(d)->newNote->trigger();
    if (act == QStringLiteral("reopen")) {
        notes[1]->closeByUser();
        AppDelegateProbe::commands(d)->reopenClosedNote->trigger();
    }
    const bool makes = act == QStringLiteral("new") || act == QStringLiteral("reopen");
    NoteWindow *made = makes ? notes.back().get() : nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(AppDelegateProbe::startSettled(d), 10000);
    QCOMPARE(notes.size(), file.size() + (act == QStringLiteral("new") ? 1 : 0));
    // What the last note asked of the window system, if anything, takes effect.
    QTest::qWait(100);
    const std::map<QString, QWidget *> windows
        = {{QStringLiteral("last"), last.data()}, {QStringLiteral("other program"), &otherProgram},
            {QStringLiteral("chosen"), chosen}, {QStringLiteral("made"), made}};
    QWidget *expected = windows.at(focused);
    QTRY_COMPARE(QApplication::activeWindow(), expected);
    if (expected == last.data())
        QCOMPARE(QApplication::focusWidget(), last->textView());
    // The last note never took the focus from the user's choice, not even for a moment.
    for (const QList<QVariant> &change : focusChanges) {
        QVERIFY2(expected == last.data() || change.at(0).value<QWindow *>() != last->windowHandle(),
            "the last note took the focus");
    }
}

// Quitting while a start still opens its notes writes every note of the file, and opens no more.
void TestStorage::quittingDuringALongStartKeepsEveryNote()
{
    const std::vector<SavedNote> file = manyNotes(150);
    writeNotes(QByteArray::fromStdString(encodeNotes(file)));
    AppDelegate &d = make();
    d.applicationDidFinishLaunching();
    auto &notes = AppDelegateProbe::notes(d);
    QVERIFY(notes.size() < file.size());
    runLoop([&] { AppDelegateProbe::commands(d)->quit->trigger(); });
    const std::size_t opened = notes.size();
    QVERIFY(opened < file.size());
    const auto saved = decodeNotes(readNotes().toStdString());
    QVERIFY(saved);
    QVERIFY(*saved == file);
    QTest::qWait(50);
    QCOMPARE(notes.size(), opened);
}

void TestStorage::restoreCentresNotesOnNoScreen()
{
    const QByteArray file = R"([{"id":"far","text":"","frame":"{{5000, 5000}, {240, 220}}"},)"
                            R"({"id":"big","text":"","frame":"{{-9000, 0}, {1600, 1000}}"}])";
    writeNotes(file);
    AppDelegate &d = make();
    QCOMPARE(AppDelegateProbe::restoreNotes(d), 2);
    auto &notes = AppDelegateProbe::notes(d);
    QCOMPARE(AppDelegateProbe::frameOf(d, *notes[0]), (Rect{600, 340, 240, 220}));
    // Centred across; its band, which would stick out at the top, on the screen.
    QCOMPARE(AppDelegateProbe::frameOf(d, *notes[1]), (Rect{-80, -100, 1600, 1000}));
    QCOMPARE(readNotes(), file);
}

void TestStorage::restoreWithoutScreensKeepsFrames()
{
    writeNotes(R"([{"id":"far","text":"","frame":"{{5000, 5000}, {240, 220}}"}])");
    AppDelegate &d
        = make({}, std::make_unique<FakeScreens>(std::vector<Rect>{}, QtRect{0, 0, 1440, 900}));
    QCOMPARE(AppDelegateProbe::restoreNotes(d), 1);
    QCOMPARE(AppDelegateProbe::frameOf(d, *AppDelegateProbe::notes(d).front()),
        (Rect{5000, 5000, 240, 220}));
}

void TestStorage::loginLaunch_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("no notes file") << false;
    QTest::newRow("an empty list") << true;
}

void TestStorage::loginLaunch()
{
    QFETCH(bool, fileExists);
    if (fileExists)
        writeNotes("[ ]");
    LaunchOptions options;
    options.launchedAtLogin = true;
    AppDelegate &d = make(options);
    runLoop([&d] { AppDelegateProbe::launch(d); });
    QVERIFY(AppDelegateProbe::commands(d));
    QVERIFY(AppDelegateProbe::notes(d).empty());
    QVERIFY(!AppDelegateProbe::riseTimer(d));
    QCOMPARE(readNotes(), QByteArray("[]"));
}

void TestStorage::loginLaunchThatRestoresGoesOn()
{
    writeNotes(threeNotes);
    LaunchOptions options;
    options.launchedAtLogin = true;
    AppDelegate &d = make(options);
    AppDelegateProbe::launch(d);
    QCOMPARE(AppDelegateProbe::notes(d).size(), size_t(3));
    QVERIFY(AppDelegateProbe::riseTimer(d));
    QVERIFY(AppDelegateProbe::riseTimer(d)->isActive());
}

void TestStorage::unreadableFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("a member of the wrong type") << QByteArray(R"([{"id":1,"text":"","frame":""}])");
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe garbage", 12);
    QTest::newRow("truncated") << threeNotes.left(threeNotes.size() / 2);
}

void TestStorage::unreadableFileIsSetAside()
{
    QFETCH(QByteArray, contents);
    writeNotes(contents);
    // An earlier set-aside file is never replaced.
    QFile earlier(notesDir() + QStringLiteral("/notes.json.unreadable-20200101-000000"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    QCOMPARE(AppDelegateProbe::notes(d).size(), size_t(1));

    const QStringList kept
        = QDir(notesDir())
              .entryList({QStringLiteral("notes.json.unreadable-*")}, QDir::Files, QDir::Name);
    QCOMPARE(kept.size(), 2);
    QFile setAside(notesDir() + QLatin1Char('/') + kept.last());
    QVERIFY(setAside.open(QIODevice::ReadOnly));
    QCOMPARE(setAside.readAll(), contents);
    QFile first(earlier.fileName());
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), QByteArray("earlier"));
    QVERIFY(readNotes().contains(AppDelegateProbe::notes(d).front()->noteID().toUtf8()));

    // Told on every note, with where the file went, until a click dismisses it.
    auto &notes = AppDelegateProbe::notes(d);
    d.newNote();
    QVERIFY(everyNoteShows(notes, &NoteWindow::keptCopyButton, true));
    for (const auto &note : notes) {
        const QString told = note->keptCopyButton()->toolTip();
        QVERIFY2(told.contains(setAside.fileName()), qPrintable(told));
    }
    QTest::mouseClick(notes.front()->keptCopyButton(), Qt::LeftButton);
    QVERIFY(everyNoteShows(notes, &NoteWindow::keptCopyButton, false));
}

void TestStorage::failingSavesShowOnEveryNote()
{
    writeNotes(threeNotes);
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    auto &notes = AppDelegateProbe::notes(d);
    const auto marked = [&notes](bool shown) {
        return everyNoteShows(notes, &NoteWindow::saveProblemMark, shown);
    };
    QVERIFY(marked(false));

    // The notes directory gone, a file in its place: no save can work.
    QVERIFY(QDir(notesDir()).removeRecursively());
    QFile blocker(notesDir());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::keyClicks(notes.back()->textView(), QStringLiteral("lost?"));
    finishSaving();
    QVERIFY(marked(true));
    const QString why = notes.front()->saveProblemMark()->toolTip();
    QVERIFY2(why.contains(notesPath()), qPrintable(why));
    // A note made meanwhile shows it too.
    d.newNote();
    finishSaving();
    QVERIFY(marked(true));

    // Saving works again: every mark goes.
    QVERIFY(QFile::remove(notesDir()));
    QVERIFY(QDir().mkpath(notesDir()));
    QTest::keyClicks(notes.back()->textView(), QStringLiteral("!"));
    finishSaving();
    QVERIFY(marked(false));
    QVERIFY(readNotes().contains("lost?"));
}

void TestStorage::failedSaveIsTriedAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("by itself, every few seconds") << QStringLiteral("timer");
    QTest::newRow("as soon as the directory is back") << QStringLiteral("directory");
    QTest::newRow("at a click on the sign") << QStringLiteral("click");
}

// A save that failed is tried again until it works, without waiting for the next change.
void TestStorage::failedSaveIsTriedAgain()
{
    QFETCH(QString, how);
    writeNotes(threeNotes);
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    auto &notes = AppDelegateProbe::notes(d);
    // Each row leaves only its own way to try again.
    QTimer *retry = AppDelegateProbe::saveRetryTimer(d);
    retry->setInterval(how == u"timer" ? 200 : 3600 * 1000);

    if (how == u"timer") {
        // The notes directory opened to others, which refuses it, and nothing made or removed
        // beside it. (A directory in the file's place no longer fails a save: it is kept aside.)
        QVERIFY(::chmod(QFile::encodeName(notesDir()).constData(), 0777) == 0);
    } else {
        QVERIFY(QDir(notesDir()).removeRecursively());
        QFile blocker(notesDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QTest::keyClicks(notes.back()->textView(), QStringLiteral("lost?"));
    finishSaving();
    QVERIFY(everyNoteShows(notes, &NoteWindow::saveProblemMark, true));
    QVERIFY(retry->isActive());
    const QString told = notes.front()->saveProblemMark()->toolTip();
    QVERIFY2(told.contains(QStringLiteral("click to try now")), qPrintable(told));

    if (how == u"timer") {
        // Tried again and again while it fails, not once only.
        QSignalSpy tries(&d, &AppDelegate::notesFileWritten);
        QTRY_VERIFY(tries.count() >= 2);
        QVERIFY(everyNoteShows(notes, &NoteWindow::saveProblemMark, true));
        QVERIFY(::chmod(QFile::encodeName(notesDir()).constData(), 0700) == 0);
    } else {
        QVERIFY(QFile::remove(notesDir()));
        QVERIFY(QDir().mkpath(notesDir()));
    }
    if (how == u"click") {
        // Before the event loop could let anything else see the mend.
        QTest::mouseClick(notes.front()->saveProblemMark(), Qt::LeftButton);
        finishSaving();
        QVERIFY(everyNoteShows(notes, &NoteWindow::saveProblemMark, false));
    } else {
        QTRY_VERIFY(everyNoteShows(notes, &NoteWindow::saveProblemMark, false));
    }
    QVERIFY2(readNotes().contains(R"("id":"C3","text":"lost?")"), readNotes().constData());
    QVERIFY(!retry->isActive());
}

// While saving fails, the save is asked for every few seconds, whether or not the outcome of the
// last try came (a disk that takes its time), until saving works again.
void TestStorage::retryAsksUntilSavingWorks()
{
    SaveRetry retry(notesDir());
    QSignalSpy due(&retry, &SaveRetry::due);
    retry.setFailing(true);
    AppDelegateProbe::timerOf(retry)->setInterval(50);
    QTRY_VERIFY(due.count() >= 3);
    QVERIFY(retry.isFailing());
    retry.setFailing(false);
    due.clear();
    QTest::qWait(200);
    QCOMPARE(due.count(), 0);
}

// A change that would make the notes file larger than a start reads is not written: every note
// says why and what to do, the file keeps what it held, and taking the text out saves again.
void TestStorage::notesLargerThanAStartReadsAreNotWritten()
{
    constexpr qint64 largest = qint64(64) * 1024;
    writeNotes(threeNotes);
    delegate_ = std::make_unique<AppDelegate>(LaunchOptions{}, std::make_unique<FakeScreens>(),
        std::make_unique<NotesStore>(
            NotesFile(notesDir(), {}, {}, QStringLiteral("notes.json"), {}, largest)));
    current = delegate_.get();
    delegate_->applicationDidFinishLaunching();
    auto &notes = AppDelegateProbe::notes(*delegate_);
    NoteTextView *view = notes.back()->textView();
    view->moveCursor(QTextCursor::End);
    view->insertPlainText(QString(80, u'x').append(u'\n').repeated(900));
    finishSaving();
    QVERIFY(everyNoteShows(notes, &NoteWindow::saveProblemMark, true));
    const QString told = notes.front()->saveProblemMark()->toolTip();
    QVERIFY2(told.contains(QStringLiteral("the notes would take 73 KB, more than the 64 KB a "
                                          "start reads; remove some of their text")),
        qPrintable(told));
    QCOMPARE(readNotes(), threeNotes);
    QCOMPARE(QDir(notesDir()).entryList(QDir::Files | QDir::Hidden),
        QStringList{QStringLiteral("notes.json")});

    view->undo();
    finishSaving();
    QVERIFY(everyNoteShows(notes, &NoteWindow::saveProblemMark, false));
    QCOMPARE(readNotes(), threeNotes);
}

void TestStorage::otherProgramsVersionShowsOnEveryNote()
{
    writeNotes(threeNotes);
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    auto &notes = AppDelegateProbe::notes(d);
    const auto everySigned = [&notes](bool shown) {
        return everyNoteShows(notes, &NoteWindow::keptCopyButton, shown);
    };
    QVERIFY(everySigned(false));
    QTest::keyClicks(notes.back()->textView(), QStringLiteral("a"));
    finishSaving();
    QVERIFY(everySigned(false));

    // A sync tool puts in the file's place a version that does not decode as notes (one that
    // does is merged, tst_merge): it is kept beside the file.
    const QByteArray theirs
        = R"([{"id":"L1","text":"from the laptop","frame":"{{1, 1}, {200, 200}}"},)";
    QVERIFY(QFile::remove(notesPath()));
    writeNotes(theirs);
    QTest::keyClicks(notes.back()->textView(), QStringLiteral("b"));
    finishSaving();
    QVERIFY(everySigned(true));
    const QStringList kept
        = QDir(notesDir()).entryList({QStringLiteral("notes.json.conflict-*")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    const QString copy = notesDir() + QLatin1Char('/') + kept.front();
    QFile keptFile(copy);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), theirs);
    for (const auto &note : notes) {
        const QString told = note->keptCopyButton()->toolTip();
        QVERIFY2(told.contains(copy), qPrintable(told));
    }
    // The sign sits beside the save-problem mark's place, never on the close button.
    QVERIFY(!notes.front()->keptCopyButton()->geometry().intersects(
        notes.front()->closeButton()->geometry()));
    // Told once: further saves keep it, add nothing, and a note made meanwhile shows it too.
    QTest::keyClicks(notes.back()->textView(), QStringLiteral("c"));
    d.newNote();
    finishSaving();
    QVERIFY(everySigned(true));
    QCOMPARE(QDir(notesDir()).entryList({QStringLiteral("notes.json.conflict-*")}).size(), 1);

    // Clicked away on one note, it goes from all, and the focus stays in the note being typed in.
    QWidget *typing = QApplication::focusWidget();
    QTest::mouseClick(notes.front()->keptCopyButton(), Qt::LeftButton);
    QVERIFY(everySigned(false));
    QCOMPARE(QApplication::focusWidget(), typing);
    d.newNote();
    QVERIFY(everySigned(false));
}

// A sync tool in a loop makes hundreds of copies: past a few, the sign says how many and where,
// and standard error says it once for the run of them rather than once for each.
void TestStorage::manyKeptVersionsAreCounted()
{
    writeNotes(threeNotes);
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    auto &notes = AppDelegateProbe::notes(d);
    for (int n = 1; n <= keptCopiesToldOneByOne + 5; ++n) {
        QVERIFY(QFile::remove(notesPath()));
        // Versions that do not decode: one that does is merged.
        writeNotes(QStringLiteral(R"([{"id":"L1","text":"version %1","frame":"{{1, 1}, {9, 9}}")")
                       .arg(n)
                       .toUtf8());
        typeSaved(notes.back()->textView(), QStringLiteral("k"));
    }
    const int copies = keptCopiesToldOneByOne + 5;
    QCOMPARE(QDir(notesDir()).entryList({QStringLiteral("notes.json.conflict-*")}).size(), copies);
    const QString told = notes.front()->keptCopyButton()->toolTip();
    QVERIFY2(told.contains(QStringLiteral("%1 of its versions are kept in %2")
                               .arg(QString::number(copies), notesDir())),
        qPrintable(told));
}

void TestStorage::failedSavesKeepTheOldFile()
{
    if (geteuid() != 0)
        QSKIP("needs root to mount a read-only file system; the unit tests cover permissions");
    writeNotes(threeNotes);
    const QString dir = notesDir();
    // A tmpfs holding the notes file, then made read-only under the running program.
    const QByteArray original = threeNotes;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    if (QProcess::execute(QStringLiteral("mount"),
            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                QStringLiteral("size=256k,mode=0700"), QStringLiteral("tmpfs"), dir})
        != 0)
        QSKIP("cannot mount a tmpfs here");
    // Detached at once: the controller, which goes later, holds the directory open.
    const auto unmount = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), dir});
    });
    writeNotes(original);
    QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                 {QStringLiteral("-o"), QStringLiteral("remount,ro"), dir}),
        0);

    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    auto &notes = AppDelegateProbe::notes(d);
    QCOMPARE(notes.size(), size_t(3));
    QTest::keyClicks(notes.back()->textView(), QStringLiteral("lost?"));
    d.newNote();
    QCOMPARE(notes.size(), size_t(4));
    QCOMPARE(readNotes(), original);
}

void TestStorage::quittingKeepsEveryNote_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("the Quit command") << 0;
    QTest::newRow("QCoreApplication::quit") << 1;
    QTest::newRow("every window closed by Qt") << 2;
    QTest::newRow("the session ends") << 3;
    QTest::newRow("every note closed as the user would, after the Quit command") << 4;
}

void TestStorage::quittingKeepsEveryNote()
{
    QFETCH(int, how);
    writeNotes(threeNotes);
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    auto &notes = AppDelegateProbe::notes(d);
    QCOMPARE(notes.size(), size_t(3));
    QTest::keyClicks(notes.back()->textView(), QStringLiteral("kept"));

    QByteArray atSessionEnd;
    runLoop([&] {
        switch (how) {
        case 0:
            AppDelegateProbe::commands(d)->quit->trigger();
            break;
        case 1:
            QCoreApplication::quit();
            break;
        case 2:
            QApplication::closeAllWindows();
            QCoreApplication::exit(0);
            break;
        case 4: {
            // Closes that reach the notes once quitting has begun, from the window manager or the
            // close button, are not the user taking the notes away.
            AppDelegateProbe::commands(d)->quit->trigger();
            std::vector<NoteWindow *> open;
            open.reserve(notes.size());
            for (const auto &note : notes)
                open.push_back(note.get());
            for (NoteWindow *note : open)
                note->closeByUser();
            break;
        }
        default:
            // In the middle of a resize, before it counts as finished: the session's end saves
            // what is on screen now, before anything closes.
            notes.back()->resize(300, 300);
            d.sessionWillEnd();
            atSessionEnd = readNotes();
            QApplication::closeAllWindows();
            QCoreApplication::exit(0);
        }
    });
    if (how == 3)
        QVERIFY2(atSessionEnd.contains(", {300, 300}}"), atSessionEnd.constData());
    const QByteArray saved = readNotes();
    QVERIFY2(saved.contains("A1") && saved.contains("B2")
            && saved.contains(R"("id":"C3","text":"kept")"),
        saved.constData());
    QCOMPARE(notes.size(), size_t(3));
}

void TestStorage::closingTheLastNoteSavesAnEmptyList()
{
    writeNotes(R"([{"id":"A1","text":"Milk","frame":"{{200, 200}, {240, 220}}"}])");
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    QCOMPARE(AppDelegateProbe::notes(d).size(), size_t(1));
    QSignalSpy writes(&d, &AppDelegate::notesFileWritten);
    runLoop([&] {
        AppDelegateProbe::notes(d).front()->closeByUser();
        finishSaving();
    });
    QCOMPARE(readNotes(), QByteArray("[]"));
    // The close and the will-terminate save.
    QCOMPARE(writes.count(), 2);
}

// The notes of a start open a batch at a time: closing every note opened so far is not closing
// the last one, and ends nothing; the others still open.
void TestStorage::closingEveryNoteOpenWhileOthersOpen()
{
    std::vector<SavedNote> saved;
    saved.reserve(100);
    for (int i = 0; i < 100; ++i)
        saved.push_back({"N" + std::to_string(i), "note", "{{100, 100}, {240, 220}}"});
    writeNotes(QByteArray::fromStdString(encodeNotes(saved)));
    AppDelegate &d = make();
    auto &notes = AppDelegateProbe::notes(d);
    std::size_t closed = 0;
    const int code = exitCodeOfLoop([&] {
        d.applicationDidFinishLaunching();
        QVERIFY(!notes.empty() && notes.size() < saved.size());
        for (; !notes.empty(); ++closed)
            notes.front()->closeByUser();
        QTRY_COMPARE(notes.size(), saved.size() - closed);
        QVERIFY(!d.isQuitting());
        for (const auto &note : notes)
            QVERIFY(note->isVisible());
        QCoreApplication::exit(0);
    });
    QCOMPARE(code, 0);
}

void TestStorage::quittingWhileSavingFails_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("kept");
    QTest::newRow("asked, kept open, saved once mended")
        << QStringLiteral("keep open") << 0 << true;
    QTest::newRow("asked, tried again once mended") << QStringLiteral("try again") << 0 << true;
    QTest::newRow("asked, quit losing the changes") << QStringLiteral("quit") << 0 << false;
    QTest::newRow("the last note closed, asked, kept open with a note")
        << QStringLiteral("last note") << 0 << false;
    QTest::newRow("told to end: nobody asked") << QStringLiteral("signal") << 1 << false;
    QTest::newRow("told to end while asking")
        << QStringLiteral("signal while asking") << 1 << false;
    QTest::newRow("nothing unsaved: nothing asked")
        << QStringLiteral("nothing unsaved") << 0 << true;
}

// Quitting while saving fails tries once more, and then asks the user before it loses what the
// notes file does not hold; a quit that nobody asked for never asks, and ends.
void TestStorage::quittingWhileSavingFails()
{
    QFETCH(QString, how);
    QFETCH(int, exitCode);
    QFETCH(bool, kept);
    writeNotes(threeNotes);
    AppDelegate &d = make();
    AppDelegateProbe::launch(d);
    auto &notes = AppDelegateProbe::notes(d);
    AppDelegateProbe::saveRetryTimer(d)->setInterval(3600 * 1000);
    breakNotesDirectory();
    if (how != u"nothing unsaved") {
        QTest::keyClicks(notes.back()->textView(), QStringLiteral("LOST"));
        finishSaving();
        QVERIFY(notes.back()->saveProblemMark()->isVisibleTo(notes.back().get()));
    }
    bool asked = false;
    const auto quit = [&] {
        if (how == u"last note") {
            while (notes.size() > 1)
                notes.front()->closeByUser();
            notes.front()->closeByUser();
        } else if (how == u"signal" || how == u"signal while asking") {
            if (how == u"signal")
                d.terminateOnSignal();
            else
                AppDelegateProbe::commands(d)->quit->trigger();
        } else {
            AppDelegateProbe::commands(d)->quit->trigger();
        }
        // Gone from the screen at once.
        for (const auto &note : notes)
            QVERIFY(!note->isVisible());
    };
    const auto checkQuestion = [&](QMessageBox &box) {
        asked = true;
        const QString text = box.informativeText();
        QVERIFY2(text.contains(notesPath()), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("changed in the notes since")), qPrintable(text));
    };
    if (how == u"keep open" || how == u"last note") {
        answerWhenAsked(QStringLiteral("Keep Pemblet Open"), checkQuestion);
        // Kept open, the notes come back, and the save is tried again once it can work.
        const int code = exitCodeOfLoop([&] {
            quit();
            auto *wait = new QTimer(qApp);
            QObject::connect(wait, &QTimer::timeout, wait, [&, wait] {
                if (!asked || shownQuestion())
                    return;
                wait->deleteLater();
                wait->stop();
                QVERIFY(!d.isQuitting());
                // A fresh note when the last one was closed on the way.
                QCOMPARE(notes.size(), size_t(how == u"last note" ? 1 : 3));
                for (const auto &note : notes)
                    QVERIFY(note->isVisible());
                mendNotesDirectory();
                QTest::mouseClick(notes.front()->saveProblemMark(), Qt::LeftButton);
                finishSaving();
                QCoreApplication::exit(0);
            });
            wait->start(20);
        });
        QCOMPARE(code, exitCode);
    } else if (how == u"try again") {
        answerWhenAsked(QStringLiteral("Try Again"), [&](QMessageBox &box) {
            checkQuestion(box);
            mendNotesDirectory();
        });
        QCOMPARE(exitCodeOfLoop(quit), exitCode);
    } else if (how == u"quit") {
        answerWhenAsked(QStringLiteral("Quit and Lose Changes"), checkQuestion);
        QCOMPARE(exitCodeOfLoop(quit), exitCode);
    } else if (how == u"signal while asking") {
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            if (!shownQuestion())
                return;
            poll->deleteLater();
            poll->stop();
            asked = true;
            d.terminateOnSignal();
            QTRY_VERIFY(!shownQuestion());
        });
        poll->start(20);
        QCOMPARE(exitCodeOfLoop(quit), exitCode);
        asked = false;
    } else {
        QCOMPARE(exitCodeOfLoop(quit), exitCode);
    }
    QCOMPARE(asked, how != u"signal" && how != u"signal while asking" && how != u"nothing unsaved");
    QVERIFY(!shownQuestion());
    if (QFileInfo(notesDir()).isFile())
        mendNotesDirectory();
    // With nothing unsaved there is nothing to look for: the file went with the directory.
    if (how != u"nothing unsaved")
        QCOMPARE(readNotes().contains("LOST"), kept);
}

PEMBLET_OFFSCREEN_TEST_MAIN(TestStorage)
#include "tst_storage.moc"
