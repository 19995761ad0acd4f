#include "../unit/failingreads.h"
#include "../unit/failingsync.h"
#include "appdelegateprobe.h"
#include "fakescreens.h"
#include "menuprobe.h"
#include "testmain.h"

#include "notes/notebackground.h"
#include "notes/notetextview.h"
#include "notes/saveproblemmark.h"
#include "storage/closednotesstore.h"
#include "storage/notescodec.h"
#include "storage/notesstore.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sys/stat.h>

using namespace menuProbe;

namespace {

// Whether the notes file or the closed notes' file, as they are on disk now, hold a note of id.
bool inNotesFile(const std::string &id)
{
    QFile file(notesDir() + QStringLiteral("/notes.json"));
    const auto notes = decodeNotes(
        file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("[]"));
    return notes && std::any_of(notes->begin(), notes->end(), [&](const SavedNote &n) {
        return n.id == id;
    });
}

bool inClosedFile(const std::string &id)
{
    QFile file(notesDir() + QStringLiteral("/closed-notes.json"));
    const auto closed = decodeClosedNotes(
        file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("[]"));
    return closed && std::any_of(closed->begin(), closed->end(), [&](const ClosedNote &c) {
        return c.note.id == id;
    });
}

// What the last run left: these notes in the notes file, and these closed notes beside it.
bool leftByTheLastRun(const std::vector<SavedNote> &notes, const std::vector<ClosedNote> &closed)
{
    NotesFile file(notesDir());
    return file.ensureDirectory() && file.write(encodeNotes(notes)).ok
        && (closed.empty() || ClosedNotesStore(file).write(closed).ok);
}

// A disk that, once shut, holds each write of a file until it is let through, one at a time (or,
// so that a test that fails ends, for ten seconds each).
struct DiskGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool shut = false;
    int passes = 0;
    bool holding = false;
    // How many writes it has held so far.
    int held = 0;

    void atStep(AtomicFile::Step step)
    {
        std::unique_lock lock(mutex);
        if (step != AtomicFile::Step::Synced || !shut)
            return;
        if (passes > 0) {
            --passes;
            return;
        }
        holding = true;
        ++held;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(10), [this] { return passes > 0 || !shut; });
        if (passes > 0)
            --passes;
        holding = false;
    }
    // Shut, letting `count` more writes through.
    void shutAfter(int count)
    {
        const std::lock_guard lock(mutex);
        shut = true;
        passes = count;
    }
    void letOneThrough()
    {
        {
            const std::lock_guard lock(mutex);
            ++passes;
        }
        changed.notify_all();
    }
    void open()
    {
        {
            const std::lock_guard lock(mutex);
            shut = false;
        }
        changed.notify_all();
    }
    bool waitUntilHolding()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return holding; });
    }
    bool isHolding()
    {
        const std::lock_guard lock(mutex);
        return holding;
    }
    int holds()
    {
        const std::lock_guard lock(mutex);
        return held;
    }
};

} // namespace

// A closed note coming back: kept when it closes, brought back by Reopen Closed Note (its
// shortcut, the note's menu, the tray's list), and gone from the closed notes once it is open.
class TestReopen final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closedNoteComesBack();
    void againBringsTheOneBefore();
    void emptyNoteIsNotKept();
    void lastNoteComesBackAtTheNextStart();
    void trayListsTheLastClosed();
    void openNoteIsSkipped();
    void neverInNeitherFile();
    void closingAndReopeningDoNotWaitForTheDisk();
    void failedSaveKeepsItClosedToo();
    void reopenedNoteStaysClosedUntilTheNotesFileHoldsIt();
    void closeWaitsForTheClosedFile();
    void unwrittenClosedFileIsWrittenAtTheNextSave();
    void closedFileReadAfterAPassingFault_data();
    void closedFileReadAfterAPassingFault();
    void closedNotesGoWhereTheNotesGo();
    void noteLeftTakesTheKeys();
    void reopenedAsTheStartOpensIt_data();
    void reopenedAsTheStartOpensIt();

private:
    AppDelegate &launch(std::unique_ptr<NotesStore> store = nullptr);
    NoteWindow *note(std::size_t i) { return AppDelegateProbe::notes(*delegate_).at(i).get(); }
    std::size_t count() { return AppDelegateProbe::notes(*delegate_).size(); }
    NoteWindow *noteWith(const QString &text, const Rect &frame = {600, 340, 240, 220});
    // What the closed notes' file holds once the writer is done.
    std::vector<ClosedNote> closed();
    std::vector<SavedNote> saved();
    std::unique_ptr<AppDelegate> delegate_;
};

void TestReopen::init()
{
    startAfresh();
}

void TestReopen::cleanup()
{
    closeAll();
    delegate_.reset();
    failSyncs(0);
    failReads({}, 0, 0, 0);
}

AppDelegate &TestReopen::launch(std::unique_ptr<NotesStore> store)
{
    delegate_ = std::make_unique<AppDelegate>(LaunchOptions{}, std::make_unique<FakeScreens>(),
        store ? std::move(store) : std::make_unique<NotesStore>(notesDir()));
    AppDelegateProbe::launch(*delegate_);
    return *delegate_;
}

NoteWindow *TestReopen::noteWith(const QString &text, const Rect &frame)
{
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate_, frame, text);
    window->show();
    AppDelegateProbe::save(*delegate_);
    return window;
}

std::vector<ClosedNote> TestReopen::closed()
{
    if (delegate_)
        AppDelegateProbe::finishSaving(*delegate_);
    QFile file(notesDir() + QStringLiteral("/closed-notes.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeClosedNotes(file.readAll().toStdString()).value_or(std::vector<ClosedNote>());
}

std::vector<SavedNote> TestReopen::saved()
{
    AppDelegateProbe::finishSaving(*delegate_);
    QFile file(AppDelegateProbe::saveURL(*delegate_));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeNotes(file.readAll().toStdString()).value_or(std::vector<SavedNote>());
}

void TestReopen::closedNoteComesBack()
{
    launch();
    NoteWindow *first = note(0);
    NoteWindow *second = noteWith(QStringLiteral("Call Anna\r\nat 3"), {100, 80, 300, 260});
    second->setColor("green");
    const QString id = second->noteID();
    second->closeByUser();
    QCOMPARE(count(), std::size_t(1));
    QCOMPARE(saved().size(), std::size_t(1));
    const std::vector<ClosedNote> kept = closed();
    QCOMPARE(kept.size(), std::size_t(1));
    QCOMPARE(kept[0].note,
        (SavedNote{id.toStdString(), "Call Anna\r\nat 3", "{{100, 80}, {300, 260}}", "green"}));

    // Ctrl+Shift+T in the note left.
    first->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), first);
    QTest::keyClick(first->textView(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(count(), std::size_t(2));
    NoteWindow *back = note(1);
    QCOMPARE(back->noteID(), id);
    QCOMPARE(back->savedText(), std::string("Call Anna\r\nat 3"));
    QCOMPARE(AppDelegateProbe::frameOf(*delegate_, *back), (Rect{100, 80, 300, 260}));
    QCOMPARE(back->colorKey(), std::string("green"));
    QTRY_COMPARE(QApplication::activeWindow(), back);
    QTRY_COMPARE(QApplication::focusWidget(), back->textView());
    QCOMPARE(saved().size(), std::size_t(2));
    QCOMPARE(saved()[1].id, id.toStdString());
    QVERIFY(closed().empty());
}

void TestReopen::againBringsTheOneBefore()
{
    launch();
    const QString older = noteWith(QStringLiteral("older"), {10, 10, 240, 220})->noteID();
    const QString newer = noteWith(QStringLiteral("newer"), {40, 40, 240, 220})->noteID();
    note(1)->closeByUser();
    // Closed a moment apart, so that their order is their closing order.
    QTest::qWait(5);
    note(1)->closeByUser();
    QCOMPARE(closed().size(), std::size_t(2));
    // From the note's menu, then from its text's.
    QVERIFY(whileShown([&] { rightClick(note(0), QPoint(120, 12)); },
        [&](QMenu *menu) { QVERIFY(choose(menu, QStringLiteral("Reopen Closed Note"))); }));
    QCOMPARE(note(1)->noteID(), newer);
    QVERIFY(whileShown([&] { rightClick(note(0)->textView()->viewport(), QPoint(20, 20)); },
        [&](QMenu *menu) { QVERIFY(choose(menu, QStringLiteral("Reopen Closed Note"))); }));
    QCOMPARE(note(2)->noteID(), older);
    QVERIFY(closed().empty());
    // With nothing left to bring back, the command says so by being off.
    QStringList rows;
    QVERIFY(whileShown([&] { rightClick(note(0), QPoint(120, 12)); },
        [&](QMenu *menu) {
            QVERIFY(!entry(menu, QStringLiteral("Reopen Closed Note"))->isEnabled());
        }));
    QCOMPARE(count(), std::size_t(3));
}

void TestReopen::emptyNoteIsNotKept()
{
    launch();
    noteWith(QStringLiteral(" \n\t "));
    note(1)->closeByUser();
    note(0)->closeByUser();
    QVERIFY(closed().empty());
    QVERIFY(!QFile::exists(notesDir() + QStringLiteral("/closed-notes.json")));
}

void TestReopen::lastNoteComesBackAtTheNextStart()
{
    launch();
    QTest::keyClicks(note(0)->textView(), QStringLiteral("the last one"));
    const QString id = note(0)->noteID();
    note(0)->closeByUser();
    QCOMPARE(count(), std::size_t(0));
    QCOMPARE(saved().size(), std::size_t(0));
    delegate_.reset();
    // Nothing to restore: a new note, and the closed one to bring back.
    launch();
    QCOMPARE(count(), std::size_t(1));
    AppDelegateProbe::commands(*delegate_)->reopenClosedNote->trigger();
    QCOMPARE(count(), std::size_t(2));
    QCOMPARE(note(1)->noteID(), id);
    QCOMPARE(note(1)->savedText(), std::string("the last one"));
}

void TestReopen::trayListsTheLastClosed()
{
    launch();
    for (int i = 0; i < 12; ++i) {
        noteWith(QStringLiteral("\n  Note %1 & more\nsecond line").arg(i))->closeByUser();
        QTest::qWait(2);
    }
    QMenu *tray = AppDelegateProbe::commands(*delegate_)->trayMenu();
    tray->popup(QPoint(1300, 20));
    QMenu *list = openSubmenu(tray, QStringLiteral("Closed Notes"));
    QVERIFY(list);
    QStringList titles;
    for (int i = 11; i >= 2; --i)
        titles << QStringLiteral("Note %1 & more").arg(i);
    QCOMPARE(rows(list), titles);
    QVERIFY(choose(list, QStringLiteral("Note 9 & more")));
    QCOMPARE(count(), std::size_t(2));
    QCOMPARE(note(1)->savedText(), std::string("\n  Note 9 & more\nsecond line"));
    QCOMPARE(closed().size(), std::size_t(11));
    tray->popup(QPoint(1300, 20));
    list = openSubmenu(tray, QStringLiteral("Closed Notes"));
    QVERIFY(list && !entry(list, QStringLiteral("Note 9 & more")));
    QVERIFY(entry(list, QStringLiteral("Note 1 & more")));
}

void TestReopen::openNoteIsSkipped()
{
    // A close cut short by a crash between the two files leaves the note in both.
    const SavedNote open{"OPEN", "open", "{{0, 0}, {240, 220}}"};
    QVERIFY(leftByTheLastRun(
        {open}, {{open, 2000}, {{"GONE", "closed before", "{{0, 0}, {240, 220}}"}, 1000}}));
    launch();
    QCOMPARE(count(), std::size_t(1));
    // The tray lists only the one that is not open.
    QMenu *tray = AppDelegateProbe::commands(*delegate_)->trayMenu();
    tray->popup(QPoint(1300, 20));
    QMenu *list = openSubmenu(tray, QStringLiteral("Closed Notes"));
    QVERIFY(list);
    QCOMPARE(rows(list), QStringList{QStringLiteral("closed before")});
    tray->hide();
    delegate_->reopenClosedNote();
    QCOMPARE(count(), std::size_t(2));
    QCOMPARE(note(1)->noteID(), QStringLiteral("GONE"));
    delegate_->reopenClosedNote();
    QCOMPARE(count(), std::size_t(2));
}

// Each write of either file is looked at once it is in place, on the writer thread: a note closed
// and brought back, again and again, is at every moment in one of the two files, and neither file
// is written on the main thread.
void TestReopen::neverInNeitherFile()
{
    // Shared with the writer thread, which may outlive this function when a check fails.
    struct Watch {
        std::mutex mutex;
        std::string id;
        std::atomic<int> notesLooks = 0;
        std::atomic<int> closedLooks = 0;
        std::atomic<int> lost = 0;
        std::atomic<int> onMainThread = 0;
        void look(std::atomic<int> &looks, AtomicFile::Step step)
        {
            if (step != AtomicFile::Step::Swapped)
                return;
            ++looks;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++onMainThread;
            const std::lock_guard lock(mutex);
            if (!id.empty() && !inNotesFile(id) && !inClosedFile(id))
                ++lost;
        }
    };
    const auto watch = std::make_shared<Watch>();
    launch(std::make_unique<NotesStore>(
        NotesFile(notesDir(), {}, {}, QStringLiteral("notes.json"),
            [watch](AtomicFile::Step step) { watch->look(watch->notesLooks, step); }),
        [watch](AtomicFile::Step step) { watch->look(watch->closedLooks, step); }));
    NoteWindow *watched = noteWith(QStringLiteral("comes and goes"), {100, 80, 300, 260});
    AppDelegateProbe::finishSaving(*delegate_);
    const std::string id = watched->noteID().toStdString();
    {
        const std::lock_guard lock(watch->mutex);
        watch->id = id;
    }
    const int notesBefore = watch->notesLooks;
    for (int round = 0; round < 3; ++round) {
        note(1)->closeByUser();
        QCOMPARE(count(), std::size_t(1));
        QTest::keyClicks(note(0)->textView(), QStringLiteral("x"));
        QTest::qWait(2);
        AppDelegateProbe::commands(*delegate_)->reopenClosedNote->trigger();
        QCOMPARE(count(), std::size_t(2));
        QTest::keyClick(note(1)->textView(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(note(1)->textView(), QStringLiteral("y"));
    }
    AppDelegateProbe::finishSaving(*delegate_);
    // Writes waiting while another is made are taken together, but both files were written.
    QVERIFY(watch->notesLooks > notesBefore);
    QVERIFY(watch->closedLooks > 0);
    QCOMPARE(watch->lost.load(), 0);
    QCOMPARE(watch->onMainThread.load(), 0);
    QVERIFY(inNotesFile(id));
    QVERIFY(!inClosedFile(id));
    QCOMPARE(note(1)->savedText(), std::string("comes and goesyyy"));
}

// A disk that takes its time (its writes held): closing a note and bringing it back go on at
// once, the note comes back focused, and what the disk then writes loses nothing, the edit made
// while the disk held a write included.
void TestReopen::closingAndReopeningDoNotWaitForTheDisk()
{
    // Shared with the writer thread, which may outlive this function when a check fails.
    const auto notesGate = std::make_shared<DiskGate>();
    const auto closedGate = std::make_shared<DiskGate>();
    launch(std::make_unique<NotesStore>(
        NotesFile(notesDir(), {}, {}, QStringLiteral("notes.json"),
            [notesGate](AtomicFile::Step step) { notesGate->atStep(step); }),
        [closedGate](AtomicFile::Step step) { closedGate->atStep(step); }));
    NoteWindow *first = note(0);
    const QString id = noteWith(QStringLiteral("Call Anna"), {100, 80, 300, 260})->noteID();
    AppDelegateProbe::finishSaving(*delegate_);

    notesGate->shutAfter(0);
    // The closed file's first write, which keeps the note, goes through; the next, which forgets
    // it once the notes file holds it again, waits.
    closedGate->shutAfter(1);
    QTest::keyClicks(first->textView(), QStringLiteral("a"));
    QVERIFY(notesGate->waitUntilHolding());
    note(1)->closeByUser();
    QCOMPARE(count(), std::size_t(1));
    first->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), first);
    QTest::keyClick(first->textView(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY2(notesGate->isHolding(), "the reopen waited for the disk");
    QCOMPARE(count(), std::size_t(2));
    QCOMPARE(note(1)->noteID(), id);
    QTRY_COMPARE(QApplication::focusWidget(), note(1)->textView());
    QTest::keyClick(note(1)->textView(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(note(1)->textView(), QStringLiteral("!"));
    QVERIFY(notesGate->isHolding());

    // One write at a time, the program going on between as it does, its outcomes through the
    // event loop alone: the write held, then the one with the note back.
    QCOMPARE(notesGate->holds(), 1);
    notesGate->letOneThrough();
    QTRY_COMPARE(notesGate->holds(), 2);
    notesGate->letOneThrough();
    QTRY_COMPARE(closedGate->holds(), 1);
    notesGate->open();
    closedGate->open();
    const auto onDisk = [] {
        QFile file(notesDir() + QStringLiteral("/notes.json"));
        if (!file.open(QIODevice::ReadOnly))
            return std::vector<SavedNote>();
        return decodeNotes(file.readAll().toStdString()).value_or(std::vector<SavedNote>());
    };
    const std::vector<SavedNote> expected = {
        {first->noteID().toStdString(), "a", "{{600, 340}, {240, 220}}"},
        {id.toStdString(), "Call Anna!", "{{100, 80}, {300, 260}}"},
    };
    QTRY_COMPARE(onDisk(), expected);
    QTRY_VERIFY(!inClosedFile(id.toStdString()));
    QCOMPARE(saved(), expected);
    QVERIFY(closed().empty());
}

// A note brought back while saving fails stays a closed note too, until a save holds it.
void TestReopen::failedSaveKeepsItClosedToo()
{
    launch();
    const QString id = noteWith(QStringLiteral("Call Anna"))->noteID();
    note(1)->closeByUser();
    QCOMPARE(closed().size(), std::size_t(1));
    // Opened to others, the notes directory is refused: no save works.
    const QByteArray dir = QFile::encodeName(notesDir());
    QCOMPARE(::chmod(dir.constData(), 0777), 0);
    delegate_->reopenClosedNote();
    QCOMPARE(count(), std::size_t(2));
    QCOMPARE(closed().size(), std::size_t(1));
    QCOMPARE(saved().size(), std::size_t(1));
    QCOMPARE(::chmod(dir.constData(), 0700), 0);
    AppDelegateProbe::save(*delegate_);
    QCOMPARE(saved().size(), std::size_t(2));
    QVERIFY(closed().empty());
}

// A note brought back whose save of the notes file fails, while the closed notes' file can be
// written, stays a closed note until a save of the notes file holds it.
void TestReopen::reopenedNoteStaysClosedUntilTheNotesFileHoldsIt()
{
    launch();
    const std::string id = noteWith(QStringLiteral("Call Anna"))->noteID().toStdString();
    note(1)->closeByUser();
    QCOMPARE(closed().size(), std::size_t(1));
    AppDelegateProbe::saveRetryTimer(*delegate_)->setInterval(3600 * 1000);
    failSyncs(1, ".notes.json");
    delegate_->reopenClosedNote();
    QCOMPARE(count(), std::size_t(2));
    AppDelegateProbe::finishSaving(*delegate_);
    QCOMPARE(syncsToFail.load(), 0);
    QVERIFY(!inNotesFile(id));
    QVERIFY(inClosedFile(id));
    QVERIFY(note(0)->saveProblemMark()->isVisibleTo(note(0)));
    AppDelegateProbe::save(*delegate_);
    AppDelegateProbe::finishSaving(*delegate_);
    QVERIFY(inNotesFile(id));
    QVERIFY(!inClosedFile(id));
}

// A closed notes' file that cannot be written (a full disk takes no more than the notes file's
// rewrite): the note closed stays in the notes file, so that a crash or a quit loses it nowhere,
// the warning sign says why on every note, and once the file can be written the note moves there.
void TestReopen::closeWaitsForTheClosedFile()
{
    launch();
    const std::string id = noteWith(QStringLiteral("Call Anna"))->noteID().toStdString();
    AppDelegateProbe::finishSaving(*delegate_);
    QTimer *retry = AppDelegateProbe::saveRetryTimer(*delegate_);
    retry->setInterval(3600 * 1000);
    failSyncs(1000, ".closed-notes.json");
    note(1)->closeByUser();
    QCOMPARE(count(), std::size_t(1));
    AppDelegateProbe::finishSaving(*delegate_);
    QVERIFY(inNotesFile(id));
    QVERIFY(!inClosedFile(id));
    QVERIFY(note(0)->saveProblemMark()->isVisibleTo(note(0)));
    const QString told = note(0)->saveProblemMark()->toolTip();
    QVERIFY2(told.contains(QStringLiteral("closed-notes.json")), qPrintable(told));
    QVERIFY(retry->isActive());
    // Edits go on being saved, the note closed with them.
    QTest::keyClicks(note(0)->textView(), QStringLiteral("more"));
    QCOMPARE(saved().size(), std::size_t(2));
    QCOMPARE(saved()[0].text, std::string("more"));
    QVERIFY(inNotesFile(id));

    // A quit now keeps it in the notes file: the next start opens it.
    delegate_.reset();
    QVERIFY(inNotesFile(id));
    launch();
    QCOMPARE(count(), std::size_t(2));
    QCOMPARE(note(1)->noteID().toStdString(), id);

    // Closed again, and the disk mended: the next try moves it.
    note(1)->closeByUser();
    AppDelegateProbe::finishSaving(*delegate_);
    QVERIFY(inNotesFile(id));
    failSyncs(0);
    retry = AppDelegateProbe::saveRetryTimer(*delegate_);
    QVERIFY(retry->isActive());
    retry->setInterval(50);
    QTRY_VERIFY(!note(0)->saveProblemMark()->isVisibleTo(note(0)));
    AppDelegateProbe::finishSaving(*delegate_);
    QVERIFY(inClosedFile(id));
    QVERIFY(!inNotesFile(id));
    QVERIFY(!retry->isActive());
}

// One closed notes' write that fails is made again before the next write of the notes, which
// then goes without the note.
void TestReopen::unwrittenClosedFileIsWrittenAtTheNextSave()
{
    launch();
    const std::string id = noteWith(QStringLiteral("Call Anna"))->noteID().toStdString();
    AppDelegateProbe::finishSaving(*delegate_);
    failSyncs(1, ".closed-notes.json");
    note(1)->closeByUser();
    AppDelegateProbe::finishSaving(*delegate_);
    QCOMPARE(syncsToFail.load(), 0);
    QVERIFY(inClosedFile(id));
    QVERIFY(!inNotesFile(id));
    QVERIFY(!note(0)->saveProblemMark()->isVisibleTo(note(0)));
}

void TestReopen::closedFileReadAfterAPassingFault_data()
{
    QTest::addColumn<int>("faults");
    QTest::addColumn<bool>("read");
    QTest::newRow("one fault: read again") << 1 << true;
    QTest::newRow("faults that last: left as it is") << 100 << false;
}

// A read of the closed notes' file that fails at the start for a reason of the moment is tried
// again; one that never works leaves the file as it is, and the notes closed in the run stay in
// the notes file. Either way, no note is lost at the quit.
void TestReopen::closedFileReadAfterAPassingFault()
{
    QFETCH(int, faults);
    QFETCH(bool, read);
    QVERIFY(leftByTheLastRun({{"A", "stays", "{{200, 400}, {240, 220}}"},
                                 {"B", "closed now", "{{700, 150}, {300, 260}}"}},
        {{{"OLD", "closed before", "{{0, 0}, {240, 220}}"}, 1000}}));
    failReads(closedNotesFileName, EIO, 0, faults);
    launch();
    failReads({}, 0, 0, 0);
    QCOMPARE(count(), std::size_t(2));
    note(1)->closeByUser();
    AppDelegateProbe::finishSaving(*delegate_);
    delegate_.reset();
    QCOMPARE(inClosedFile("B"), read);
    QCOMPARE(inNotesFile("B"), !read);
    QVERIFY(inClosedFile("OLD"));
    QVERIFY(inNotesFile("A"));
}

// The closed notes go into the directory the notes file holds, even when its path leads
// elsewhere by now.
void TestReopen::closedNotesGoWhereTheNotesGo()
{
    launch();
    noteWith(QStringLiteral("Call Anna"));
    AppDelegateProbe::finishSaving(*delegate_);
    const QString moved = notesDir() + QStringLiteral(".moved");
    QVERIFY(QDir().rename(notesDir(), moved));
    QVERIFY(QDir().mkdir(notesDir()));
    note(1)->closeByUser();
    AppDelegateProbe::finishSaving(*delegate_);
    QVERIFY(QFile::exists(moved + QStringLiteral("/closed-notes.json")));
    QCOMPARE(QDir(notesDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    delegate_->reopenClosedNote();
    QCOMPARE(count(), std::size_t(2));
    QCOMPARE(note(1)->savedText(), std::string("Call Anna"));
    delegate_.reset();
    QDir(moved).removeRecursively();
}

// Closing the note in use leaves the keys to the note the window manager activates next, one
// restored without the focus: its text takes them, and a space does not press its close button.
void TestReopen::noteLeftTakesTheKeys()
{
    QVERIFY(leftByTheLastRun(
        {{"A", "stays", "{{200, 400}, {240, 220}}"}, {"B", "goes", "{{700, 150}, {300, 260}}"}},
        {}));
    launch();
    QCOMPARE(count(), std::size_t(2));
    QTRY_COMPARE(QApplication::focusWidget(), note(1)->textView());
    note(1)->closeByUser();
    NoteWindow *left = note(0);
    left->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), left);
    QTRY_COMPARE(QApplication::focusWidget(), left->textView());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" x"));
    QCOMPARE(count(), std::size_t(1));
    QCOMPARE(left->savedText(), std::string(" xstays"));
}

void TestReopen::reopenedAsTheStartOpensIt_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("kept");
    // The screen is 1440 by 900; what the notes file keeps for the note, until it is moved.
    QTest::newRow("on the screen") << "{{100, 100}, {240, 220}}"
                                   << "{{100, 100}, {240, 220}}";
    QTest::newRow("its band above the screen") << "{{100, 800}, {240, 220}}"
                                               << "{{100, 800}, {240, 220}}";
    QTest::newRow("far larger than the screens") << "{{0, 0}, {100000, 100000}}"
                                                 << "{{0, 0}, {100000, 100000}}";
    // Off every screen, it is shown centred, and saved there.
    QTest::newRow("off every screen") << "{{5000, 5000}, {240, 220}}"
                                      << "{{600, 340}, {240, 220}}";
}

// A closed note comes back where, and as, the start would open it: at a frame the screen can hold,
// its band on it, the notes file keeping the frame it was saved with.
void TestReopen::reopenedAsTheStartOpensIt()
{
    QFETCH(QString, frame);
    QFETCH(QString, kept);
    const SavedNote record{"N1", "note", frame.toStdString()};
    const auto keptInFile = [this] {
        for (const SavedNote &note : saved()) {
            if (note.id == "N1")
                return QString::fromStdString(note.frame);
        }
        return QString();
    };

    QVERIFY(leftByTheLastRun({record}, {}));
    launch();
    QCOMPARE(count(), std::size_t(1));
    const Rect atStart = AppDelegateProbe::frameOf(*delegate_, *note(0));
    QTest::keyClicks(note(0)->textView(), QStringLiteral("x"));
    QCOMPARE(keptInFile(), kept);
    delegate_.reset();
    closeAll();

    startAfresh();
    QVERIFY(leftByTheLastRun({}, {{record, 1000}}));
    launch();
    delegate_->reopenClosedNote();
    QCOMPARE(count(), std::size_t(2));
    QCOMPARE(note(1)->noteID(), QStringLiteral("N1"));
    QCOMPARE(AppDelegateProbe::frameOf(*delegate_, *note(1)), atStart);
    QCOMPARE(keptInFile(), kept);
    QTest::keyClicks(note(1)->textView(), QStringLiteral("x"));
    QCOMPARE(keptInFile(), kept);
}

PEMBLET_OFFSCREEN_TEST_MAIN(TestReopen)
#include "tst_reopen.moc"
