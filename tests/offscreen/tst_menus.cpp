/*
 * Starts a whole AppDelegate on fake screens with a fake raiser, opens its menus by simulated
 * right clicks or popups, and compares the rows shown and what the chosen commands do. Each test
 * begins with launch(), which fills delegate_ and raised_; a later start of the program is played
 * by resetting delegate_ and launching again, so that settings and notes are read back from where
 * they were kept. Menus opened by a click are read and used inside the callback given to
 * whileShown(), which copies what it needs into locals for comparison afterwards. The settings
 * outlive a delegate, so init() has to clear the ground before each test.
 */
#include "appdelegateprobe.h"
#include "fakeraiser.h"
#include "fakescreens.h"
#include "menuprobe.h"
#include "testmain.h"

#include "notes/notebackground.h"
#include "notes/notetextview.h"
#include "notes/pausebutton.h"
#include "platform/autostart.h"
#include "platform/userdefaults.h"
#include "storage/notesstore.h"

#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QWheelEvent>

#include <algorithm>

using namespace menuProbe;

// The menus a user opens (a note's band, its text, the tray) and what each of their commands
// does.
class TestMenus final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function, and around each row of a
    // data-driven one.
    void init();
    void cleanup();
    void bandMenu();
    void textMenu();
    void trayMenu();
    void bandCommandsAct();
    void riseEveryFromTheMenu();
    void riseEveryGivenOnTheCommandLine_data();
    void riseEveryGivenOnTheCommandLine();
    void bringNotesToFront();
    void textSize();
    void textSizeByWheel();
    void noteColor();
    void noMenusMadeForANote();
    void startAtLogin();

private:
    // The reference points into delegate_, so it is dead after delegate_.reset() or another
    // launch().
    AppDelegate &launch(const LaunchOptions &options = {});
    // Borrowed, not owned. The index follows the delegate's own order of notes, and at() throws
    // when there is no such note.
    NoteWindow *note(std::size_t i) { return AppDelegateProbe::notes(*delegate_).at(i).get(); }
    static QStringList bandRows(NoteWindow *window);
    static QString autostartEntryPath();
    std::unique_ptr<AppDelegate> delegate_;
    // Shared with the raiser that the delegate owns, so a test can read the recorded calls without
    // reaching into the delegate.
    std::shared_ptr<std::vector<FakeRaiser::Call>> raised_;
};

namespace {

// In window coordinates. bandMenu() clicks at the same x but at y 100 to be below the band.
const QPoint inBand(120, 12);

// The rows expected at the end of both the band's and the text's menu, in the notation of rows():
// "text|shortcut", "---" for a separator, a trailing ">" for a submenu, "[ ]" or "[x]" for a
// checkable entry. Only the pause row's words change with the state, hence the parameter.
QStringList noteCommandRows(const QString &pause = QStringLiteral("Pause Rising to Front"))
{
    return {QStringLiteral("New Note|Ctrl+N"), QStringLiteral("Reopen Closed Note|Ctrl+Shift+T"),
        QStringLiteral("Close Note|Ctrl+W"), QStringLiteral("---"), QStringLiteral("Colour >"),
        QStringLiteral("Text Size >"), QStringLiteral("---"),
        QStringLiteral("Bring Notes to Front"), pause + QStringLiteral("|Ctrl+P"),
        QStringLiteral("Rise Every >"), QStringLiteral("---"), QStringLiteral("[ ] Start at Login"),
        QStringLiteral("---"), QStringLiteral("Quit (open notes come back next time)|Ctrl+Q")};
}

// A file that can't be opened gives an empty array, just as an empty file does.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestMenus::init()
{
    startAfresh();
}

// closeAll() runs while the delegate still exists; the reset then ends it before the next init().
void TestMenus::cleanup()
{
    closeAll();
    delegate_.reset();
}

// Builds a delegate from the fakes and a store on the test's notes directory, then takes it
// through its launch. Tests that start a second time reset delegate_ beforehand: the assignment
// below builds the new delegate before it destroys an old one, so without the reset two would
// exist at once.
AppDelegate &TestMenus::launch(const LaunchOptions &options)
{
    auto raiser = std::make_unique<FakeRaiser>();
    // Taken before the move below, which leaves raiser null.
    raised_ = raiser->calls;
    delegate_ = std::make_unique<AppDelegate>(options, std::make_unique<FakeScreens>(),
        std::make_unique<NotesStore>(notesDir()), std::move(raiser));
    AppDelegateProbe::launch(*delegate_);
    return *delegate_;
}

// Opens the band's menu afresh at each call, so the rows reflect the state at that moment. When no
// menu appears it returns a row saying so, which reads better in a failed comparison than an empty
// list.
QStringList TestMenus::bandRows(NoteWindow *window)
{
    QStringList out;
    const bool shown
        = whileShown([&] { rightClick(window, inBand); }, [&](QMenu *menu) { out = rows(menu); });
    return shown ? out : QStringList{QStringLiteral("no menu")};
}

// Worked out here instead of being asked of Autostart, so startAtLogin() also checks where the
// entry is put.
QString TestMenus::autostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/pemblet-autostart.desktop");
}

void TestMenus::bandMenu()
{
    launch();
    QCOMPARE(bandRows(note(0)), noteCommandRows());
    // Below the band, the note's text has its own menu.
    QVERIFY(!whileShown([&] { rightClick(note(0), QPoint(120, 100)); }, [](QMenu *) {}));

    QStringList colours;
    QStringList sizes;
    QStringList intervals;
    // The three submenus are opened in turn from one open menu. One that can't be opened leaves
    // its list empty, and the comparison below then fails.
    QVERIFY(whileShown([&] { rightClick(note(0), inBand); },
        [&](QMenu *menu) {
            if (QMenu *sub = openSubmenu(menu, QStringLiteral("Colour")))
                colours = rows(sub);
            if (QMenu *sub = openSubmenu(menu, QStringLiteral("Text Size")))
                sizes = rows(sub);
            if (QMenu *sub = openSubmenu(menu, QStringLiteral("Rise Every")))
                intervals = rows(sub);
        }));
    QCOMPARE(colours,
        QStringList({QStringLiteral("[x] Off-White"), QStringLiteral("[ ] Yellow"),
            QStringLiteral("[ ] Green"), QStringLiteral("[ ] Blue"), QStringLiteral("[ ] Pink"),
            QStringLiteral("[ ] Purple"), QStringLiteral("[ ] Grey")}));
    QCOMPARE(sizes,
        QStringList({QStringLiteral("Larger|Ctrl++"), QStringLiteral("Smaller|Ctrl+-"),
            QStringLiteral("Normal Size|Ctrl+0")}));
    // Five minutes is the interval of a fresh start, the 300000 ms that riseEveryFromTheMenu()
    // finds on the timer.
    QCOMPARE(intervals,
        QStringList({QStringLiteral("[ ] 1 Minute"), QStringLiteral("[ ] 2 Minutes"),
            QStringLiteral("[x] 5 Minutes"), QStringLiteral("[ ] 10 Minutes"),
            QStringLiteral("[ ] 15 Minutes"), QStringLiteral("[ ] 30 Minutes"),
            QStringLiteral("[ ] 1 Hour")}));
}

void TestMenus::textMenu()
{
    launch();
    QTest::keyClicks(note(0)->textView(), QStringLiteral("abc"));
    QStringList shown;
    QVERIFY(whileShown([&] { rightClick(note(0)->textView()->viewport(), QPoint(20, 20)); },
        [&](QMenu *menu) { shown = rows(menu); }));
    // The text view's own editing commands, then the note's.
    const qsizetype separator = shown.indexOf(QStringLiteral("---"));
    // Only the rows before the first separator count here, so Undo has to be in the leading group.
    // contains() on a string list matches whole rows, not parts of them.
    QVERIFY(shown.mid(0, separator).contains(QStringLiteral("Undo")));
    QVERIFY(shown.contains(QStringLiteral("Select All")));
    // Counted from the end, so the test doesn't depend on how many editing rows come first: the
    // last 14 rows must be the note's commands.
    QCOMPARE(shown.mid(shown.size() - noteCommandRows().size()), noteCommandRows());
    // New Note from the text's menu.
    QVERIFY(whileShown([&] { rightClick(note(0)->textView()->viewport(), QPoint(20, 20)); },
        [&](QMenu *menu) { QVERIFY(choose(menu, QStringLiteral("New Note"))); }));
    QCOMPARE(AppDelegateProbe::notes(*delegate_).size(), std::size_t(2));
}

void TestMenus::trayMenu()
{
    launch();
    QMenu *tray = AppDelegateProbe::commands(*delegate_)->trayMenu();
    // popup() returns at once, so the tray's menu can be read and used in line, without
    // whileShown().
    tray->popup(QPoint(1300, 20));
    // Unlike a note's menu, this one has no Close Note and no Colour, which act on one particular
    // note, and it adds Closed Notes.
    QCOMPARE(rows(tray),
        QStringList({QStringLiteral("New Note|Ctrl+N"),
            QStringLiteral("Reopen Closed Note|Ctrl+Shift+T"), QStringLiteral("Closed Notes >"),
            QStringLiteral("---"), QStringLiteral("Text Size >"), QStringLiteral("---"),
            QStringLiteral("Bring Notes to Front"), QStringLiteral("Pause Rising to Front|Ctrl+P"),
            QStringLiteral("Rise Every >"), QStringLiteral("---"),
            QStringLiteral("[ ] Start at Login"), QStringLiteral("---"),
            QStringLiteral("Quit (open notes come back next time)|Ctrl+Q")}));
    QVERIFY(choose(tray, QStringLiteral("New Note")));
    QCOMPARE(AppDelegateProbe::notes(*delegate_).size(), std::size_t(2));
    tray->popup(QPoint(1300, 20));
    QVERIFY(choose(tray, QStringLiteral("Pause Rising to Front")));
    // One command has to reach both the stored setting and the notes' buttons. While rising is
    // paused, the button shows Play, the action a click would take.
    QVERIFY(userDefaults::risingPaused());
    QCOMPARE(note(0)->pauseButton()->symbol(), PauseSymbol::Play);
}

void TestMenus::bandCommandsAct()
{
    launch();
    QVERIFY(whileShown([&] { rightClick(note(0), inBand); },
        [&](QMenu *menu) { QVERIFY(choose(menu, QStringLiteral("New Note"))); }));
    QCOMPARE(AppDelegateProbe::notes(*delegate_).size(), std::size_t(2));
    NoteWindow *second = note(1);
    // Activation arrives through the event loop, so it is waited for before the new note is used.
    QTRY_COMPARE(QApplication::activeWindow(), second);
    QVERIFY(whileShown([&] { rightClick(second, inBand); },
        [&](QMenu *menu) { QVERIFY(choose(menu, QStringLiteral("Pause Rising to Front"))); }));
    QVERIFY(userDefaults::risingPaused());
    // Paused from the second note's menu and read from the first one's: the pause belongs to the
    // program, not to a note.
    QCOMPARE(bandRows(note(0)), noteCommandRows(QStringLiteral("Resume Rising to Front")));
    QVERIFY(whileShown([&] { rightClick(second, inBand); },
        [&](QMenu *menu) { QVERIFY(choose(menu, QStringLiteral("Close Note"))); }));
    QCOMPARE(AppDelegateProbe::notes(*delegate_).size(), std::size_t(1));
    QVERIFY(!second->isVisible());
}

void TestMenus::riseEveryFromTheMenu()
{
    AppDelegate &d = launch();
    // The timer counts milliseconds and the stored setting seconds: 5 minutes is 300000 here, and
    // 2 minutes is 120000 on the timer but 120 in the defaults.
    QCOMPARE(AppDelegateProbe::riseTimer(d)->interval(), 300000);
    QVERIFY(whileShown([&] { rightClick(note(0), inBand); },
        [&](QMenu *menu) {
            QMenu *sub = openSubmenu(menu, QStringLiteral("Rise Every"));
            QVERIFY(sub && choose(sub, QStringLiteral("2 Minutes")));
        }));
    QCOMPARE(AppDelegateProbe::riseTimer(d)->interval(), 120000);
    QCOMPARE(userDefaults::riseEvery(), std::optional<double>(120));
    QCOMPARE(note(0)->pauseButton()->toolTip(),
        QStringLiteral("Notes rise to the front every 2 minutes. Click to pause."));

    // Kept for the next start, and shown there.
    delegate_.reset();
    // The reset took d with it; from here on only again may be used.
    AppDelegate &again = launch();
    QCOMPARE(AppDelegateProbe::riseTimer(again)->interval(), 120000);
    // The submenu is read straight from the commands, without being opened, so its check marks
    // have to be right from the launch on.
    QMenu *intervals = AppDelegateProbe::commands(again)->riseEveryMenu();
    QVERIFY(entry(intervals, QStringLiteral("2 Minutes"))->isChecked());
    QCOMPARE(note(0)->pauseButton()->toolTip(),
        QStringLiteral("Notes rise to the front every 2 minutes. Click to pause."));
    // Chosen while paused: the timer follows, the paused look names the new interval.
    again.togglePause();
    entry(intervals, QStringLiteral("1 Hour"))->trigger();
    QCOMPARE(AppDelegateProbe::riseTimer(again)->interval(), 3600000);
    // The tooltip counts in minutes where the menu says "1 Hour": 3600 seconds become "60
    // minutes".
    QCOMPARE(note(0)->pauseButton()->toolTip(),
        QStringLiteral("Paused: notes stay put. Click to have them rise to the front every 60 "
                       "minutes again."));
}

// Intervals are in seconds. One that matches a choice checks that row: 900 / 60 = 15 minutes,
// index 4 of the list. One that matches none leaves all seven unchecked and adds a checked row at
// the end, "90 Seconds" for 90 and "Never" for infinity.
void TestMenus::riseEveryGivenOnTheCommandLine_data()
{
    QTest::addColumn<double>("given");
    QTest::addColumn<QStringList>("shown");
    const QStringList choices = {QStringLiteral("[ ] 1 Minute"), QStringLiteral("[ ] 2 Minutes"),
        QStringLiteral("[ ] 5 Minutes"), QStringLiteral("[ ] 10 Minutes"),
        QStringLiteral("[ ] 15 Minutes"), QStringLiteral("[ ] 30 Minutes"),
        QStringLiteral("[ ] 1 Hour")};
    QStringList fifteen = choices;
    fifteen[4] = QStringLiteral("[x] 15 Minutes");
    QTest::newRow("a choice") << 900.0 << fifteen;
    QTest::newRow("another") << 90.0 << (choices + QStringList{QStringLiteral("[x] 90 Seconds")});
    QTest::newRow("never") << qInf() << (choices + QStringList{QStringLiteral("[x] Never")});
}

void TestMenus::riseEveryGivenOnTheCommandLine()
{
    QFETCH(double, given);
    QFETCH(QStringList, shown);
    // A choice kept from an earlier run gives way to the command line's, for this run alone.
    userDefaults::setRiseEvery(600);
    LaunchOptions options;
    options.riseInterval = given;
    options.riseIntervalGiven = true;
    AppDelegate &d = launch(options);
    QCOMPARE(rows(AppDelegateProbe::commands(d)->riseEveryMenu()), shown);
    // The stored 600 seconds must survive a run that was given another interval, or the next start
    // would take up the wrong one.
    QCOMPARE(userDefaults::riseEvery(), std::optional<double>(600));
    // Without it, the kept one.
    delegate_.reset();
    AppDelegate &again = launch();
    // 600 seconds kept, times 1000.
    QCOMPARE(AppDelegateProbe::riseTimer(again)->interval(), 600000);
    QVERIFY(entry(AppDelegateProbe::commands(again)->riseEveryMenu(), QStringLiteral("10 Minutes"))
                ->isChecked());
}

void TestMenus::bringNotesToFront()
{
    AppDelegate &d = launch();
    d.newNote();
    d.togglePause();
    // A QPointer turns null when its timer is destroyed, so a new timer that happened to get the
    // same address couldn't pass for the old one.
    const QPointer<QTimer> timer = AppDelegateProbe::riseTimer(d);
    QVERIFY(whileShown([&] { rightClick(note(0), inBand); },
        [&](QMenu *menu) { QVERIFY(choose(menu, QStringLiteral("Bring Notes to Front"))); }));
    // One rise now, paused or not, of every shown note, the last one frontmost.
    QCOMPARE(raised_->size(), std::size_t(1));
    // The order matters: the windows are listed in the order of the notes, so the newest comes
    // last.
    QCOMPARE(raised_->front().windows, (QList<QWidget *>{note(0), note(1)}));
    // Read straight after the command, with no waiting in between: at that moment the first note
    // is still less than half opaque.
    QVERIFY(note(0)->windowOpacity() < 0.5);
    QVERIFY(userDefaults::risingPaused());
    // The timer's countdown goes on as it was: a restart would have made another timer.
    QVERIFY(!timer.isNull() && timer->isActive());
    QCOMPARE(AppDelegateProbe::riseTimer(d), timer.data());
}

void TestMenus::textSize()
{
    AppDelegate &d = launch();
    d.newNote();
    NoteWindow *first = note(0);
    // The keys below are meant for the second note, so the test waits until it is active.
    QTRY_COMPARE(QApplication::activeWindow(), note(1));
    const QRect frame = first->geometry();
    // The comma makes sure that saving has finished before the file is read; otherwise the bytes
    // kept for the later comparison could be out of date.
    const QByteArray saved
        = (AppDelegateProbe::finishSaving(d), fileBytes(AppDelegateProbe::saveURL(d)));
    // Looks up delegate_ at each call, so it can still be used after the restart further down.
    const auto pixels = [&] {
        QList<int> out;
        for (const auto &window : AppDelegateProbe::notes(*delegate_))
            out << window->textView()->font().pixelSize();
        return out;
    };
    QCOMPARE(pixels(), (QList<int>{15, 15}));
    // At 100 the text is 15 pixels. 110 gives 16.5, rounded to 17, and 120 gives 18. A key pressed
    // in one note changes both.
    QTest::keyClick(note(1)->textView(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(pixels(), (QList<int>{17, 17}));
    // Ctrl with the equals key makes the text larger too, though the menu names only Ctrl++.
    QTest::keyClick(note(1)->textView(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(pixels(), (QList<int>{18, 18}));
    QCOMPARE(userDefaults::textSize(), 120);
    QTest::keyClick(note(1)->textView(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(userDefaults::textSize(), 110);
    // The frames stay, and nothing of the notes is saved for it.
    QCOMPARE(first->geometry(), frame);
    AppDelegateProbe::finishSaving(d);
    QCOMPARE(fileBytes(AppDelegateProbe::saveURL(d)), saved);
    // Kept for the next start; a new note takes it too.
    delegate_.reset();
    AppDelegate &again = launch();
    // The size was left at 110, hence 17 again after the restart.
    QCOMPARE(pixels(), (QList<int>{17, 17}));
    again.newNote();
    QCOMPARE(pixels(), (QList<int>{17, 17, 17}));
    QTRY_COMPARE(QApplication::activeWindow(), note(2));
    QTest::keyClick(note(2)->textView(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(pixels(), (QList<int>{15, 15, 15}));
    // Within its bounds, however often it is asked.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(note(2)->textView(), Qt::Key_Minus, Qt::ControlModifier);
    // Steps of 10 from 100 would pass below zero long before the thirtieth key, so the size has to
    // stop at 50. Half of 15 is 7.5, rounded to 8 pixels.
    QCOMPARE(userDefaults::textSize(), 50);
    QCOMPARE(pixels(), (QList<int>{8, 8, 8}));
    // These thirty steps have to cover 350, from 50 to 400, which is more than 10 a step on
    // average: the steps of 10 seen near 100 wouldn't be enough all the way up. 400 gives 4 * 15 =
    // 60 pixels.
    for (int i = 0; i < 30; ++i)
        AppDelegateProbe::commands(again)->largerText->trigger();
    QCOMPARE(userDefaults::textSize(), 400);
    QCOMPARE(pixels(), (QList<int>{60, 60, 60}));
}

void TestMenus::textSizeByWheel()
{
    launch();
    NoteWindow *window = note(0);
    QWidget *text = window->textView()->viewport();
    // The angle is in eighths of a degree, so 120 is one notch of an ordinary wheel. The pixel
    // delta stays empty, which leaves the angle as the only measure of the turn. sendEvent()
    // delivers at once, so the size can be read right after.
    const auto turn = [&](QWidget *over, int angle, Qt::KeyboardModifiers modifiers) {
        const QPointF at(30, 30);
        QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
            modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
    };
    turn(text, 120, Qt::ControlModifier);
    QCOMPARE(userDefaults::textSize(), 110);
    // A touchpad's small turns add up to a notch.
    turn(text, -60, Qt::ControlModifier);
    // Half a notch changes nothing yet; the second half completes it and takes the size from 110
    // to 100.
    QCOMPARE(userDefaults::textSize(), 110);
    turn(text, -60, Qt::ControlModifier);
    QCOMPARE(userDefaults::textSize(), 100);
    // Two notches in one event count as two steps, from 100 to 80.
    turn(text, -240, Qt::ControlModifier);
    QCOMPARE(userDefaults::textSize(), 80);
    // Over the band too; without Ctrl the wheel scrolls and leaves the size alone.
    turn(window, 120, Qt::ControlModifier);
    QCOMPARE(userDefaults::textSize(), 90);
    turn(text, 120, Qt::NoModifier);
    QCOMPARE(userDefaults::textSize(), 90);
    // 90 percent of 15 is 13.5, rounded to 14.
    QCOMPARE(window->textView()->font().pixelSize(), 14);
}

void TestMenus::noteColor()
{
    AppDelegate &d = launch();
    d.newNote();
    AppDelegateProbe::finishSaving(d);
    const QString path = AppDelegateProbe::saveURL(d);
    // Notes of the default colour are written with their three members alone.
    QVERIFY(!fileBytes(path).contains("color"));
    QVERIFY(whileShown([&] { rightClick(note(0), inBand); },
        [&](QMenu *menu) {
            QMenu *sub = openSubmenu(menu, QStringLiteral("Colour"));
            QVERIFY(sub && choose(sub, QStringLiteral("Yellow")));
        }));
    QCOMPARE(note(0)->colorKey(), std::string("yellow"));
    // Nothing is typed in this test, so a pixel in the note's body shows its background. The
    // second note is sampled as well, to show that the colour went to one note only.
    QCOMPARE(note(0)->grab().toImage().pixel(60, 60), noteColorFor("yellow").rgb());
    QCOMPARE(note(1)->grab().toImage().pixel(60, 60), noteBackgroundColor().rgb());
    AppDelegateProbe::finishSaving(d);
    const QByteArray bytes = fileBytes(path);
    // Both counts being 1 means that the yellow member is the only mention of a colour in the
    // file: the second note still has none.
    QCOMPARE(bytes.count("\"color\":\"yellow\""), 1);
    QCOMPARE(bytes.count("color"), 1);

    // Back at the next start, and checked in the note's menu.
    delegate_.reset();
    launch();
    QCOMPARE(note(0)->colorKey(), std::string("yellow"));
    QCOMPARE(note(0)->grab().toImage().pixel(60, 60), noteColorFor("yellow").rgb());
    QStringList shown;
    QVERIFY(whileShown([&] { rightClick(note(0), inBand); },
        [&](QMenu *menu) {
            // The rows are copied before the choice, so they show Yellow still checked.
            if (QMenu *sub = openSubmenu(menu, QStringLiteral("Colour"))) {
                shown = rows(sub);
                QVERIFY(choose(sub, QStringLiteral("Off-White")));
            }
        }));
    QVERIFY(shown.contains(QStringLiteral("[x] Yellow")));
    QVERIFY(shown.contains(QStringLiteral("[ ] Off-White")));
    // Going back to the default must remove the member from the file, not write a key for
    // Off-White.
    AppDelegateProbe::finishSaving(*delegate_);
    QVERIFY(!fileBytes(path).contains("color"));
}

// A note builds no menu, action or icon of its own: every note shows the same ones, and the Colour
// entries act on the note whose menu opened.
void TestMenus::noMenusMadeForANote()
{
    AppDelegate &d = launch();
    // Counts each QMenu in the program, hidden ones and submenus included, whoever owns it.
    const auto menus = [] {
        const QWidgetList widgets = QApplication::allWidgets();
        return std::count_if(widgets.begin(), widgets.end(),
            [](const QWidget *widget) { return qobject_cast<const QMenu *>(widget) != nullptr; });
    };
    // findChildren() searches all descendants, so an action held by a note's text view or button
    // is counted as well.
    const auto ownActions = [this] {
        qsizetype count = 0;
        for (const auto &window : AppDelegateProbe::notes(*delegate_))
            count += window->findChildren<QAction *>().size();
        return count;
    };
    // The counts are compared with those of the first note and not with zero: what matters is that
    // twenty more notes add nothing.
    const auto menusBefore = menus();
    const qsizetype actionsBefore = ownActions();
    for (int i = 0; i < 20; ++i)
        d.newNote();
    QCOMPARE(menus(), menusBefore);
    QCOMPARE(ownActions(), actionsBefore);

    // Opened and used, the menus still are the ones there were; each acts on its own note.
    QVERIFY(whileShown([&] { rightClick(note(5), inBand); },
        [&](QMenu *menu) {
            QMenu *sub = openSubmenu(menu, QStringLiteral("Colour"));
            QVERIFY(sub && choose(sub, QStringLiteral("Green")));
        }));
    QStringList shown;
    QVERIFY(whileShown([&] { rightClick(note(9)->textView()->viewport(), QPoint(20, 20)); },
        [&](QMenu *menu) {
            if (QMenu *sub = openSubmenu(menu, QStringLiteral("Colour"))) {
                shown = rows(sub);
                QVERIFY(choose(sub, QStringLiteral("Pink")));
            }
        }));
    // The shared menu was last used to turn note 5 green, yet it shows Off-White for note 9: the
    // check marks have to be set anew for the note at each opening.
    QVERIFY(shown.contains(QStringLiteral("[x] Off-White")));
    QCOMPARE(note(5)->colorKey(), std::string("green"));
    QCOMPARE(note(9)->colorKey(), std::string("pink"));
    // An empty key stands for the default colour, and shows that a neighbour of the coloured note
    // was left alone.
    QCOMPARE(note(4)->colorKey(), std::string());
    QVERIFY(whileShown([&] { rightClick(note(5), inBand); },
        [&](QMenu *menu) {
            if (QMenu *sub = openSubmenu(menu, QStringLiteral("Colour")))
                shown = rows(sub);
        }));
    QVERIFY(shown.contains(QStringLiteral("[x] Green")));
    // Waited for rather than read at once, so that the event loop can first delete a menu made for
    // an opening.
    QTRY_COMPARE(menus(), menusBefore);
    QCOMPARE(ownActions(), actionsBefore);
}

void TestMenus::startAtLogin()
{
    launch();
    const QString path = autostartEntryPath();
    // The test needs to begin without an entry, or the choice below would turn it off instead of
    // on.
    QVERIFY(!QFile::exists(path));
    QVERIFY(whileShown([&] { rightClick(note(0), inBand); },
        [&](QMenu *menu) { QVERIFY(choose(menu, QStringLiteral("Start at Login"))); }));
    const QByteArray written = fileBytes(path);
    QVERIFY(written.startsWith("[Desktop Entry]\n"));
    // The newlines in these patterns tie them to a line: Exec has to begin one, and --restore has
    // to be the last argument on its own.
    QVERIFY(written.contains("\nExec="));
    QVERIFY(written.contains(" --restore\n"));
    QVERIFY(bandRows(note(0)).contains(QStringLiteral("[x] Start at Login")));

    // Removed by hand: the menu says so when it opens.
    QVERIFY(QFile::remove(path));
    // The check mark follows the file on disk at each opening, not a state remembered from the
    // last click.
    QVERIFY(bandRows(note(0)).contains(QStringLiteral("[ ] Start at Login")));
    // Made by hand, and then turned off in it, as desktops' start-up settings do.
    QVERIFY(Autostart::forThisUser().setOn(true).isEmpty());
    QMenu *tray = AppDelegateProbe::commands(*delegate_)->trayMenu();
    tray->popup(QPoint(1300, 20));
    QVERIFY(entry(tray, QStringLiteral("Start at Login"))->isChecked());
    tray->close();
    QFile entryFile(path);
    QVERIFY(entryFile.open(QIODevice::Append));
    // In a desktop entry, Hidden=true means that it is to be treated as deleted. The file still
    // exists, so its presence alone can't decide the check mark.
    entryFile.write("Hidden=true\n");
    // Closed before the menu opens, since the line may still be in the buffer until then.
    entryFile.close();
    QVERIFY(bandRows(note(0)).contains(QStringLiteral("[ ] Start at Login")));
    // Checked again from the tray, it is made anew; unchecked, it goes.
    tray->popup(QPoint(1300, 20));
    QVERIFY(choose(tray, QStringLiteral("Start at Login")));
    // Turning it on has to replace the whole file; adding to the old one would keep the Hidden
    // line and leave the entry off.
    QVERIFY(!fileBytes(path).contains("Hidden"));
    QVERIFY(Autostart::forThisUser().isOn());
    tray->popup(QPoint(1300, 20));
    QVERIFY(choose(tray, QStringLiteral("Start at Login")));
    // Off means that the file is gone, not that it is marked as hidden.
    QVERIFY(!QFile::exists(path));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included here, after the class.
PEMBLET_OFFSCREEN_TEST_MAIN(TestMenus)
#include "tst_menus.moc"
