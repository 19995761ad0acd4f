#include "appdelegateprobe.h"
#include "fakescreens.h"
#include "menuprobe.h"
#include "testmain.h"

#include "notes/notecolor.h"
#include "notes/notetextview.h"
#include "storage/closednotesstore.h"
#include "storage/notescodec.h"
#include "storage/notesstore.h"

#include <QFile>

using namespace menuProbe;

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

private:
    AppDelegate &launch();
    NoteWindow *note(std::size_t i) { return AppDelegateProbe::notes(*delegate).at(i).get(); }
    std::size_t count() { return AppDelegateProbe::notes(*delegate).size(); }
    NoteWindow *noteWith(const QString &text, const Rect &frame = {600, 340, 240, 220});
    static std::vector<ClosedNote> closed() { return ClosedNotesStore(notesDir()).list(); }
    std::vector<SavedNote> saved();
    std::unique_ptr<AppDelegate> delegate;
};

void TestReopen::init()
{
    startAfresh();
}

void TestReopen::cleanup()
{
    closeAll();
    delegate.reset();
}

AppDelegate &TestReopen::launch()
{
    delegate = std::make_unique<AppDelegate>(
        LaunchOptions{}, std::make_unique<FakeScreens>(), std::make_unique<NotesStore>(notesDir()));
    delegate->applicationDidFinishLaunching();
    return *delegate;
}

NoteWindow *TestReopen::noteWith(const QString &text, const Rect &frame)
{
    NoteWindow *window = AppDelegateProbe::makeNote(*delegate, frame, text);
    window->show();
    AppDelegateProbe::save(*delegate);
    return window;
}

std::vector<SavedNote> TestReopen::saved()
{
    AppDelegateProbe::finishSaving(*delegate);
    QFile file(AppDelegateProbe::saveURL(*delegate));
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
    QCOMPARE(AppDelegateProbe::frameOf(*delegate, *back), (Rect{100, 80, 300, 260}));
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
    delegate.reset();
    // Nothing to restore: a new note, and the closed one to bring back.
    launch();
    QCOMPARE(count(), std::size_t(1));
    AppDelegateProbe::menu(*delegate)->reopenClosedNote->trigger();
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
    QMenu *tray = AppDelegateProbe::menu(*delegate)->trayMenu();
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
    launch();
    // A close cut short by a crash between the two files leaves the note in both.
    ClosedNotesStore store(notesDir());
    QVERIFY(store.keep({"GONE", "closed before", "{{0, 0}, {240, 220}}"}));
    QTest::qWait(2);
    QVERIFY(store.keep({note(0)->noteID().toStdString(), "open", "{{0, 0}, {240, 220}}"}));
    delegate->reopenClosedNote();
    QCOMPARE(count(), std::size_t(2));
    QCOMPARE(note(1)->noteID(), QStringLiteral("GONE"));
    delegate->reopenClosedNote();
    QCOMPARE(count(), std::size_t(2));
}

PEMBLET_OFFSCREEN_TEST_MAIN(TestReopen)
#include "tst_reopen.moc"
