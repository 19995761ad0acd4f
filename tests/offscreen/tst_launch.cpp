/*
 * Tests how the application delegate launches, how it opens, cascades and closes notes, and how
 * its menu commands reach them. Each test builds a delegate over fake screens and a store in
 * `notesDir()`, keeps it in the one field of the class, and reads its inner state through the
 * probe. `init` and `cleanup` run around every test and every data row, so a delegate lives for
 * one of them only. Tests that send keys or trigger commands for a note first wait until that
 * note's window is active, since activation comes through the event loop.
 */
#include "appdelegateprobe.h"
#include "fakescreens.h"
#include "testmain.h"

#include "notes/notetextview.h"
#include "platform/userdefaults.h"
#include "storage/notesstore.h"

#include <QAction>
#include <QMenu>

class TestLaunch final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pauseTitleFromStoredState_data();
    void pauseTitleFromStoredState();
    void normalLaunchOpensOneNote();
    void newNotesCascade();
    void newNoteWithoutScreen();
    void closeNoteClosesTheActiveNote();
    void commandsWorkInEveryNote();
    void editingCommandsActOnTheActiveNote();
    void loginLaunchWithNothingToRestoreQuits();

private:
    // The default for `screens` is evaluated at each call, so every launch owns a new
    // `FakeScreens`.
    std::unique_ptr<AppDelegate> launch(const LaunchOptions &options = {},
        std::unique_ptr<Screens> screens = std::make_unique<FakeScreens>());
    std::unique_ptr<AppDelegate> delegate_;
};

void TestLaunch::init()
{
    startAfresh();
}

void TestLaunch::cleanup()
{
    // Qt Test calls this after a failed check too, so the delegate goes before the next
    // `startAfresh()` even when a test returned early.
    delegate_.reset();
}

std::unique_ptr<AppDelegate> TestLaunch::launch(
    const LaunchOptions &options, std::unique_ptr<Screens> screens)
{
    auto d = std::make_unique<AppDelegate>(
        options, std::move(screens), std::make_unique<NotesStore>(notesDir()));
    AppDelegateProbe::launch(*d);
    return d;
}

void TestLaunch::pauseTitleFromStoredState_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("title");
    QTest::newRow("never set") << false << QStringLiteral("Pause Rising to Front");
    QTest::newRow("paused") << true << QStringLiteral("Resume Rising to Front");
}

void TestLaunch::pauseTitleFromStoredState()
{
    QFETCH(bool, paused);
    QFETCH(QString, title);
    // Stored before the launch, because the title under test is the one the delegate starts with.
    userDefaults::setRisingPaused(paused);
    delegate_ = launch();
    QCOMPARE(AppDelegateProbe::pauseMenuItem(*delegate_)->text(), title);
}

void TestLaunch::normalLaunchOpensOneNote()
{
    delegate_ = launch();
    auto &notes = AppDelegateProbe::notes(*delegate_);
    QCOMPARE(notes.size(), size_t(1));
    NoteWindow *note = notes.front().get();
    QVERIFY(note->isVisible());
    // The probe's frame counts y from the bottom of the screen, the widget's geometry from the
    // top. Here both are 340, since 900 - 340 - 220 = 340, so only a cascaded note can show a
    // missing flip.
    QCOMPARE(AppDelegateProbe::frameOf(*delegate_, *note), (Rect{600, 340, 240, 220}));
    QCOMPARE(note->geometry(), QRect(600, 340, 240, 220));
    QVERIFY(note->textView()->toPlainText().isEmpty());
    // The window system grants activation and focus later, so these two checks poll while events
    // are handled.
    QTRY_COMPARE(QApplication::activeWindow(), note);
    QTRY_COMPARE(QApplication::focusWidget(), note->textView());
}

void TestLaunch::newNotesCascade()
{
    delegate_ = launch();
    delegate_->newNote();
    delegate_->newNote();
    // A reference to the delegate's own list: the later size checks see notes opened after this
    // line.
    auto &notes = AppDelegateProbe::notes(*delegate_);
    QCOMPARE(notes.size(), size_t(3));
    // Each new note is 28 to the right of the one before and 28 lower: 600 + 28 = 628 and 340 - 28
    // = 312, then 656 and 284.
    QCOMPARE(AppDelegateProbe::frameOf(*delegate_, *notes[1]), (Rect{628, 312, 240, 220}));
    QCOMPARE(AppDelegateProbe::frameOf(*delegate_, *notes[2]), (Rect{656, 284, 240, 220}));
    // The same frame counted from the top: 900 - 284 - 220 = 396.
    QCOMPARE(notes[2]->geometry(), QRect(656, 396, 240, 220));
    QTRY_COMPARE(QApplication::activeWindow(), notes[2].get());
    QTRY_COMPARE(QApplication::focusWidget(), notes[2]->textView());

    // A larger newest note still gives a 240 by 220 one.
    notes[2]->resize(300, 400);
    delegate_->newNote();
    QCOMPARE(notes.back()->size(), QSize(240, 220));
    // The reopen of a running application opens one more, whether or not notes are visible.
    delegate_->applicationShouldHandleReopen();
    QCOMPARE(notes.size(), size_t(5));
}

void TestLaunch::newNoteWithoutScreen()
{
    // Built without the `launch` helper, so no launch step opens a note and the front one is the
    // one `newNote` makes. The list of screens is empty, and the frame then starts at 200, 200.
    delegate_ = std::make_unique<AppDelegate>(LaunchOptions{},
        std::make_unique<FakeScreens>(std::vector<Rect>{}, QtRect{0, 0, 1440, 900}),
        std::make_unique<NotesStore>(notesDir()));
    delegate_->newNote();
    QCOMPARE(AppDelegateProbe::frameOf(*delegate_, *AppDelegateProbe::notes(*delegate_).front()),
        (Rect{200, 200, 240, 220}));
}

void TestLaunch::closeNoteClosesTheActiveNote()
{
    delegate_ = launch();
    delegate_->newNote();
    auto &notes = AppDelegateProbe::notes(*delegate_);
    NoteWindow *first = notes[0].get();
    NoteWindow *second = notes[1].get();
    // `closeNote` acts on the active note, so triggering it before the second is active could
    // close another or none.
    QTRY_COMPARE(QApplication::activeWindow(), second);
    AppDelegateProbe::commands(*delegate_)->closeNote->trigger();
    QCOMPARE(notes.size(), size_t(1));
    QCOMPARE(notes[0].get(), first);
    QVERIFY(!second->isVisible());
    // The next note cascades from the note now last.
    delegate_->newNote();
    // One step from the first note at 600, 340. Counting from the closed note would give 656, 284.
    QCOMPARE(AppDelegateProbe::frameOf(*delegate_, *notes[1]), (Rect{628, 312, 240, 220}));
}

void TestLaunch::commandsWorkInEveryNote()
{
    delegate_ = launch();
    delegate_->newNote();
    Commands *menu = AppDelegateProbe::commands(*delegate_);
    for (const auto &note : AppDelegateProbe::notes(*delegate_)) {
        for (QAction *command : menu->withShortcuts())
            QVERIFY2(note->actions().contains(command), qPrintable(command->text()));
    }
    // Ctrl+N pressed in a note opens another.
    NoteWindow *last = AppDelegateProbe::notes(*delegate_).back().get();
    // The shortcut is matched against the actions of the active window, so the key has to wait for
    // it.
    QTRY_COMPARE(QApplication::activeWindow(), last);
    QTest::keyClick(last->textView(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(AppDelegateProbe::notes(*delegate_).size(), size_t(3));
    // Ctrl+W closes the note that has the focus.
    NoteWindow *third = AppDelegateProbe::notes(*delegate_).back().get();
    QTRY_COMPARE(QApplication::activeWindow(), third);
    QTest::keyClick(third->textView(), Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(AppDelegateProbe::notes(*delegate_).size(), size_t(2));
}

void TestLaunch::editingCommandsActOnTheActiveNote()
{
    delegate_ = launch();
    NoteWindow *note = AppDelegateProbe::notes(*delegate_).front().get();
    QTRY_COMPARE(QApplication::activeWindow(), note);
    Commands *menu = AppDelegateProbe::commands(*delegate_);
    QTest::keyClicks(note->textView(), QStringLiteral("abc"));
    menu->selectAll->trigger();
    QCOMPARE(note->textView()->textCursor().selectedText(), QStringLiteral("abc"));
    menu->cut->trigger();
    QVERIFY(note->textView()->toPlainText().isEmpty());
    menu->paste->trigger();
    // The second paste goes in at the cursor the first one left, after its text, which gives
    // "abcabc".
    menu->paste->trigger();
    QCOMPARE(note->textView()->toPlainText(), QStringLiteral("abcabc"));
    menu->undo->trigger();
    // Leaves open how much one undo takes back; the single redo must then restore the text
    // exactly.
    QVERIFY(note->textView()->toPlainText() != QStringLiteral("abcabc"));
    menu->redo->trigger();
    QCOMPARE(note->textView()->toPlainText(), QStringLiteral("abcabc"));
}

void TestLaunch::loginLaunchWithNothingToRestoreQuits()
{
    LaunchOptions options;
    options.launchedAtLogin = true;
    delegate_ = launch(options);
    QVERIFY(AppDelegateProbe::commands(*delegate_));
    QVERIFY(AppDelegateProbe::notes(*delegate_).empty());
    // With no note to restore, the launch must leave no rise timer behind either.
    QVERIFY(!AppDelegateProbe::riseTimer(*delegate_));
    QVERIFY(QApplication::topLevelWindows().isEmpty()
        || std::none_of(QApplication::topLevelWidgets().begin(),
            QApplication::topLevelWidgets().end(), [](QWidget *w) { return w->isVisible(); }));
}

PEMBLET_OFFSCREEN_TEST_MAIN(TestLaunch)
#include "tst_launch.moc"
