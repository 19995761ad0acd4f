/*
 * Starts the real controller with fake screens and a fake raiser, then drives its notes by keys,
 * right-clicks and accessibility calls and compares what shows or is announced with literal texts.
 * Tests that need a window go through launch() and note(0), which works because a start with no
 * saved notes still gives one empty note. Menus run a blocking loop of their own, so they are read
 * inside the callback of whileShown and compared after it returns. The language is state of the
 * whole process: init() sets it back to the C locale, and a test for another language loads and
 * installs it before it launches or asks for a text.
 */
#include "appdelegateprobe.h"
#include "fakeraiser.h"
#include "fakescreens.h"
#include "menuprobe.h"
#include "testmain.h"

#include "app/translations.h"
#include "notes/closebutton.h"
#include "notes/keptcopybutton.h"
#include "notes/notetextview.h"
#include "notes/pausebutton.h"
#include "notes/saveproblemmark.h"
#include "rising/pauselook.h"
#include "rising/risechoices.h"
#include "storage/notesstore.h"
#include "storage/plaintext.h"

#include <QAccessible>
#include <QLocale>

using namespace menuProbe;

namespace {

// A menu's rows (menuprobe.h) with the shortcuts as the menu shows them, in the user's language.
QStringList shownRows(const QMenu *menu)
{
    // rows() gives one row for each visible action, separators included, so `row` has to advance
    // in the same way. A hidden action must not move it, or a shortcut would land on another
    // entry's row.
    QStringList out = rows(menu);
    qsizetype row = 0;
    for (const QAction *action : menu->actions()) {
        if (!action->isVisible())
            continue;
        if (!action->shortcut().isEmpty()) {
            // Only the part after the bar is replaced: in German "Neue Notiz|Ctrl+N" becomes "Neue
            // Notiz|Strg+N". The text is taken up to the first bar, so an entry whose own text
            // held one would be cut short.
            out[row] = out[row].section(QLatin1Char('|'), 0, 0) + QLatin1Char('|')
                + action->shortcut().toString(QKeySequence::NativeText);
        }
        ++row;
    }
    return out;
}

} // namespace

// What a user who reads another language, uses a screen reader or has no mouse meets: the texts
// in their language (Qt's own included), the parts as a screen reader names them, and every
// command within reach of the keys.
class TestEveryUser final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around every test function and, for those with data,
    // around every row, so no row sees the notes, settings or language of the one before.
    void init();
    void cleanup();
    void cleanupTestCase();
    void textsInTheLanguage_data();
    void textsInTheLanguage();
    void numbersInTheLanguage_data();
    void numbersInTheLanguage();
    void screenReaderNames();
    void sharedEntriesSpeakInEveryMenu();
    void shiftF10OpensTheMenuOfTheFocus();
    void f6ReachesTheBandAndBack();

private:
    AppDelegate &launch();
    // The pointer is borrowed from the controller and is good only until cleanup() resets it. at()
    // throws when there is no such note, rather than giving a bad pointer.
    NoteWindow *note(std::size_t i) { return AppDelegateProbe::notes(*delegate_).at(i).get(); }
    // Empty until launch(). It has to be gone before the next init() removes the notes directory.
    std::unique_ptr<AppDelegate> delegate_;
};

void TestEveryUser::init()
{
    // Settings and notes go first, so the controller that launch() makes later finds nothing
    // saved: rising is not paused and the note is empty.
    startAfresh();
    loadTranslations(QLocale::c(), QStringLiteral(PEMBLET_TRANSLATIONS));
    installTranslations();
}

void TestEveryUser::cleanup()
{
    // Qt Test calls this after a failed check too, so accessibility is switched off here and not
    // at the end of the test that needs it.
    QAccessible::setActive(false);
    // Open menus are closed while the controller and its windows still exist.
    closeAll();
    delegate_.reset();
}

void TestEveryUser::cleanupTestCase()
{
    // No init() follows the last test, so a language it had loaded would otherwise stay until the
    // program ends.
    loadTranslations(QLocale::c(), QStringLiteral(PEMBLET_TRANSLATIONS));
}

AppDelegate &TestEveryUser::launch()
{
    // The controller takes ownership of all three parts. FakeScreens without arguments is one
    // screen of 1440 by 900, so the result does not depend on the machine's displays.
    delegate_ = std::make_unique<AppDelegate>(LaunchOptions{}, std::make_unique<FakeScreens>(),
        std::make_unique<NotesStore>(notesDir()), std::make_unique<FakeRaiser>());
    // Called directly, without the probe's wait for saved notes to open: init() removed the notes
    // directory, so there are none to wait for.
    delegate_->applicationDidFinishLaunching();
    return *delegate_;
}

void TestEveryUser::textsInTheLanguage_data()
{
    // The order of the columns is the order in which every row below streams its values, and
    // QFETCH finds them by these names.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("textMenu");
    QTest::addColumn<QStringList>("colours");
    QTest::addColumn<QStringList>("intervals");
    QTest::addColumn<QStringList>("band");
    // The source texts, exactly, under the C locale and in English.
    const QStringList english{QStringLiteral("Undo"), QStringLiteral("Redo"), QStringLiteral("---"),
        QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"),
        QStringLiteral("Delete"), QStringLiteral("---"), QStringLiteral("Select All"),
        QStringLiteral("---"), QStringLiteral("New Note|Ctrl+N"),
        QStringLiteral("Reopen Closed Note|Ctrl+Shift+T"), QStringLiteral("Close Note|Ctrl+W"),
        QStringLiteral("---"), QStringLiteral("Colour >"), QStringLiteral("Text Size >"),
        QStringLiteral("---"), QStringLiteral("Bring Notes to Front"),
        QStringLiteral("Pause Rising to Front|Ctrl+P"), QStringLiteral("Rise Every >"),
        QStringLiteral("---"), QStringLiteral("[ ] Start at Login"), QStringLiteral("---"),
        QStringLiteral("Quit (open notes come back next time)|Ctrl+Q")};
    // The checked colour is the one a new note has. These rows carry no shortcuts, so they are
    // read with plain rows().
    const QStringList englishColours{QStringLiteral("[x] Off-White"), QStringLiteral("[ ] Yellow"),
        QStringLiteral("[ ] Green"), QStringLiteral("[ ] Blue"), QStringLiteral("[ ] Pink"),
        QStringLiteral("[ ] Purple"), QStringLiteral("[ ] Grey")};
    // Five minutes is checked because init() cleared the settings; the pause button's tip in the
    // band texts names the same interval.
    const QStringList englishIntervals{QStringLiteral("[ ] 1 Minute"),
        QStringLiteral("[ ] 2 Minutes"), QStringLiteral("[x] 5 Minutes"),
        QStringLiteral("[ ] 10 Minutes"), QStringLiteral("[ ] 15 Minutes"),
        QStringLiteral("[ ] 30 Minutes"), QStringLiteral("[ ] 1 Hour")};
    // The order matches the list built at the end of textsInTheLanguage(): window title, close
    // button's name and tip, pause button's name and tip, text view's name.
    const QStringList englishBand{QStringLiteral("Empty Note"), QStringLiteral("Close"),
        QStringLiteral("Close Note"), QStringLiteral("Pause"),
        QStringLiteral("Notes rise to the front every 5 minutes. Click to pause."),
        QStringLiteral("Note text")};
    QTest::newRow("C") << QStringLiteral("C") << english << englishColours << englishIntervals
                       << englishBand;
    QTest::newRow("en_GB") << QStringLiteral("en_GB") << english << englishColours
                           << englishIntervals << englishBand;
    // Qt's own entries from qtbase_de.qm (their shortcuts are in their text, after a tab, which
    // the rows leave out), Pemblet's from pemblet_de.qm, shortcuts as Qt names them in German.
    QTest::newRow("de_DE")
        << QStringLiteral("de_DE")
        << QStringList{QStringLiteral("Rückgängig"), QStringLiteral("Wiederherstellen"),
               QStringLiteral("---"), QStringLiteral("Ausschneiden"), QStringLiteral("Kopieren"),
               QStringLiteral("Einfügen"), QStringLiteral("Löschen"), QStringLiteral("---"),
               QStringLiteral("Alles auswählen"), QStringLiteral("---"),
               QStringLiteral("Neue Notiz|Strg+N"),
               QStringLiteral("Geschlossene Notiz wieder öffnen|Strg+Umschalt+T"),
               QStringLiteral("Notiz schließen|Strg+W"), QStringLiteral("---"),
               QStringLiteral("Farbe >"), QStringLiteral("Textgröße >"), QStringLiteral("---"),
               QStringLiteral("Notizen nach vorn holen"),
               QStringLiteral("Auftauchen anhalten|Strg+P"), QStringLiteral("Auftauchen alle >"),
               QStringLiteral("---"), QStringLiteral("[ ] Bei der Anmeldung starten"),
               QStringLiteral("---"),
               QStringLiteral("Beenden (offene Notizen kommen beim nächsten Mal wieder)|Strg+Q")}
        << QStringList{QStringLiteral("[x] Cremeweiß"), QStringLiteral("[ ] Gelb"),
               QStringLiteral("[ ] Grün"), QStringLiteral("[ ] Blau"), QStringLiteral("[ ] Rosa"),
               QStringLiteral("[ ] Lila"), QStringLiteral("[ ] Grau")}
        << QStringList{QStringLiteral("[ ] 1 Minute"), QStringLiteral("[ ] 2 Minuten"),
               QStringLiteral("[x] 5 Minuten"), QStringLiteral("[ ] 10 Minuten"),
               QStringLiteral("[ ] 15 Minuten"), QStringLiteral("[ ] 30 Minuten"),
               QStringLiteral("[ ] 1 Stunde")}
        << QStringList{QStringLiteral("Leere Notiz"), QStringLiteral("Schließen"),
               QStringLiteral("Notiz schließen"), QStringLiteral("Anhalten"),
               QStringLiteral("Die Notizen tauchen alle 5 Minuten vorn auf. Klicken zum Anhalten."),
               QStringLiteral("Notiztext")};
}

void TestEveryUser::textsInTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, textMenu);
    QFETCH(QStringList, colours);
    QFETCH(QStringList, intervals);
    QFETCH(QStringList, band);
    // Loaded and installed before launch(), so that texts set while the windows and menus are
    // being made are in this language too.
    loadTranslations(QLocale(locale), QStringLiteral(PEMBLET_TRANSLATIONS));
    installTranslations();
    launch();
    NoteWindow *window = note(0);
    QStringList shownText;
    QStringList shownColours;
    QStringList shownIntervals;
    // The right-click does not return until the menu closes. The lists are filled from the poll
    // timer meanwhile and compared afterwards, since a failing QCOMPARE inside the callback would
    // leave only the callback, not the test.
    QVERIFY(whileShown([&] { rightClick(window->textView()->viewport(), QPoint(20, 20)); },
        [&](QMenu *menu) {
            shownText = shownRows(menu);
            const QList<QAction *> entries = menu->actions();
            // The colour entry is found by position because its text differs by language. Counting
            // from the end leaves out the text view's own entries: of the 24 expected here, 24 -
            // 10 = 14 is "Colour", counted from zero. A new entry after it changes the 10. Without
            // a submenu there, shownColours stays empty and its comparison fails.
            if (QMenu *sub = entries.at(entries.size() - 10)->menu()) {
                menu->setActiveAction(sub->menuAction());
                QTest::keyClick(menu, Qt::Key_Right);
                shownColours = rows(sub);
            }
            // Read straight from the commands object, without opening the submenu on screen.
            shownIntervals = rows(AppDelegateProbe::commands(*delegate_)->riseEveryMenu());
        }));
    QCOMPARE(shownText, textMenu);
    QCOMPARE(shownColours, colours);
    QCOMPARE(shownIntervals, intervals);
    QCOMPARE(QStringList({window->windowTitle(), window->closeButton()->accessibleName(),
                 window->closeButton()->toolTip(), window->pauseButton()->accessibleName(),
                 window->pauseButton()->toolTip(), window->textView()->accessibleName()}),
        band);
}

void TestEveryUser::numbersInTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("count");
    // Under C and in English, the source texts' numbers exactly; in German, as German writes them.
    QTest::newRow("C, a fraction") << QStringLiteral("C") << 2.5
                                   << QStringLiteral("Notes rise to the front every 2.5 seconds. "
                                                     "Click to pause.")
                                   << QStringLiteral("2.5 Seconds") << QStringLiteral("1024");
    // English keeps the source form 3601, not "3,601". One second past an hour is no whole number
    // of minutes, so the text stays in seconds.
    QTest::newRow("en_GB, thousands")
        << QStringLiteral("en_GB") << 3601.0
        << QStringLiteral("Notes rise to the front every 3601 seconds. Click to pause.")
        << QStringLiteral("3601 Seconds") << QStringLiteral("1024");
    QTest::newRow("de_DE, a fraction")
        << QStringLiteral("de_DE") << 2.5
        << QStringLiteral("Die Notizen tauchen alle 2,5 Sekunden vorn auf. Klicken zum Anhalten.")
        << QStringLiteral("2,5 Sekunden") << QStringLiteral("1.024");
    // The same value with German grouping: 3601 becomes "3.601", where the dot separates
    // thousands, while in the row above the comma marks the fraction.
    QTest::newRow("de_DE, thousands")
        << QStringLiteral("de_DE") << 3601.0
        << QStringLiteral("Die Notizen tauchen alle 3.601 Sekunden vorn auf. Klicken zum Anhalten.")
        << QStringLiteral("3.601 Sekunden") << QStringLiteral("1.024");
}

// The numbers a text shows (an interval, a count, a size) in the user's language.
void TestEveryUser::numbersInTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(double, seconds);
    QFETCH(QString, toolTip);
    QFETCH(QString, choice);
    QFETCH(QString, count);
    loadTranslations(QLocale(locale), QStringLiteral(PEMBLET_TRANSLATIONS));
    installTranslations();
    // No controller is needed: these functions build their texts from the language just installed.
    // False asks for the look while rising is not paused, hence "Click to pause".
    QCOMPARE(QString::fromStdString(pauseLook(false, seconds).toolTip), toolTip);
    QCOMPARE(QString::fromStdString(riseChoiceTitle(seconds)), choice);
    QCOMPARE(QString::fromStdString(numberText(1024)), count);
}

void TestEveryUser::screenReaderNames()
{
    launch();
    NoteWindow *window = note(0);
    // Two lines are typed so that the title can be seen to take only the first. The wait below
    // allows for a title that follows the typing with a delay.
    QTest::keyClicks(window->textView(), QStringLiteral("Shopping"));
    QTest::keyClick(window->textView(), Qt::Key_Return);
    QTest::keyClicks(window->textView(), QStringLiteral("milk"));
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Shopping"));
    // A window named after its first line, not a filler.
    QAccessibleInterface *noteFace = QAccessible::queryAccessibleInterface(window);
    QCOMPARE(noteFace->role(), QAccessible::Window);
    QCOMPARE(noteFace->text(QAccessible::Name), QStringLiteral("Shopping"));
    QAccessibleInterface *text = QAccessible::queryAccessibleInterface(window->textView());
    QCOMPARE(text->role(), QAccessible::EditableText);
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("Note text"));
    // The signs: how they are spoken as they appear, and a press that works as a click.
    window->setKeptCopyNotice(QStringLiteral("Another program changed the notes file."));
    QAccessibleInterface *kept = QAccessible::queryAccessibleInterface(window->keptCopyButton());
    QCOMPARE(kept->role(), QAccessible::Notification);
    QCOMPARE(kept->text(QAccessible::Name), QStringLiteral("Other version kept"));
    // The name is a short fixed text, while the notice passed in is what the description gives.
    QCOMPARE(kept->text(QAccessible::Description),
        QStringLiteral("Another program changed the notes file."));
    bool dismissed = false;
    connect(window, &NoteWindow::keptCopyDismissed, this, [&] { dismissed = true; });
    // Checked first, since a press on an interface that does not offer one could do nothing
    // without saying so.
    QVERIFY(
        kept->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    kept->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Checked without waiting, so the signal has to be sent before doAction() returns.
    QVERIFY(dismissed);
    window->setSaveProblem(QStringLiteral("These notes are not being saved."));
    QAccessibleInterface *problem
        = QAccessible::queryAccessibleInterface(window->saveProblemMark());
    // A failing save has the role of an alert, stronger than the plain notification of a kept
    // copy.
    QCOMPARE(problem->role(), QAccessible::AlertMessage);
    QCOMPARE(problem->text(QAccessible::Name), QStringLiteral("Not saved"));
}

// The entries a screen reader announces in a menu as the focus reaches them: each entry as the
// menu's child that Qt's accessibility hands out, "(silent)" where it has none to give (Qt keeps
// one accessible face for each command, tied to the menu that showed it first).
QStringList spokenEntries(QMenu *menu)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(menu);
    QStringList out;
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface *entry = face->child(i);
        // Separators have nothing to announce. A missing or invalid child is not skipped here but
        // goes on to count as silent.
        if (entry && entry->isValid() && entry->role() == QAccessible::Separator)
            continue;
        // A valid face is not enough: its parent must be this very menu. An entry whose face still
        // belongs to another menu that showed it earlier counts as silent.
        const bool speaks
            = entry && entry->isValid() && entry->parent() && entry->parent()->object() == menu;
        out << (speaks ? entry->text(QAccessible::Name) : QStringLiteral("(silent)"));
    }
    return out;
}

// The note's commands stand in the band's menu, the text's and the tray's: each menu announces
// them, however often and in whatever order they open, though the band's and the text's menus are
// made anew at each opening.
void TestEveryUser::sharedEntriesSpeakInEveryMenu()
{
    // Switched on before the launch, so accessibility is already active when the controller makes
    // its windows and menus; cleanup() switches it off.
    QAccessible::setActive(true);
    launch();
    NoteWindow *window = note(0);
    // Declared as std::function, not auto, so that the pairs in the loop's list all have one type.
    const std::function<void()> openBand = [window] { rightClick(window, QPoint(60, 10)); };
    const std::function<void()> openText
        = [window] { rightClick(window->textView()->viewport(), QPoint(20, 20)); };
    const std::function<void()> openTray
        = [this] { AppDelegateProbe::commands(*delegate_)->trayMenu()->exec(QPoint(10, 10)); };
    // The order puts another menu between two openings of the same one, so each reopening comes
    // after the shared commands were last shown elsewhere.
    for (const auto &[what, open] : {std::pair{"band", openBand}, std::pair{"text", openText},
             std::pair{"band again", openBand}, std::pair{"tray", openTray},
             std::pair{"text again", openText}}) {
        QStringList heard;
        QVERIFY2(whileShown(open, [&](QMenu *menu) { heard = spokenEntries(menu); }), what);
        // This also guards the next check: an empty list would contain no "(silent)" and pass it.
        QVERIFY2(heard.contains(QStringLiteral("New Note")), qPrintable(heard.join(u',')));
        QVERIFY2(!heard.contains(QStringLiteral("(silent)")),
            qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(what), heard.join(u','))));
    }
}

void TestEveryUser::shiftF10OpensTheMenuOfTheFocus()
{
    launch();
    NoteWindow *window = note(0);
    window->activateWindow();
    // The focus arrives through the event loop after activation, so it is waited for; the test is
    // about the menu of the widget that has it.
    QTRY_COMPARE(QApplication::focusWidget(), window->textView());
    QStringList inText;
    QVERIFY(whileShown([&] { QTest::keyClick(window->textView(), Qt::Key_F10, Qt::ShiftModifier); },
        [&](QMenu *menu) { inText = rows(menu); }));
    // The first row tells the two menus apart: the text's begins with Undo, the band's with New
    // Note. Both end with the shared Quit entry.
    QCOMPARE(inText.first(), QStringLiteral("Undo"));
    QCOMPARE(inText.last(), QStringLiteral("Quit (open notes come back next time)|Ctrl+Q"));
    // On a button of the band, the note's own menu.
    QTest::keyClick(window->textView(), Qt::Key_F6);
    QStringList inBand;
    QVERIFY(
        whileShown([&] { QTest::keyClick(window->closeButton(), Qt::Key_F10, Qt::ShiftModifier); },
            [&](QMenu *menu) { inBand = rows(menu); }));
    QCOMPARE(inBand.first(), QStringLiteral("New Note|Ctrl+N"));
    QCOMPARE(inBand.last(), QStringLiteral("Quit (open notes come back next time)|Ctrl+Q"));
}

void TestEveryUser::f6ReachesTheBandAndBack()
{
    launch();
    NoteWindow *window = note(0);
    window->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), window->textView());
    // Tab is a tab in the text.
    QTest::keyClick(window->textView(), Qt::Key_Tab);
    // Exactly one tab, and the last line of the test compares again, to show that none of the
    // later Tab keys typed anything.
    QCOMPARE(window->textView()->toPlainText(), QStringLiteral("\t"));
    QCOMPARE(QApplication::focusWidget(), window->textView());
    QTest::keyClick(window->textView(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), window->closeButton());
    // Round the band's buttons with Tab, the signs shown among them, never into the text.
    window->setSaveProblem(QStringLiteral("These notes are not being saved."));
    // The ring is close button, save problem sign, pause button and round again. The sign joins it
    // although it appeared while the close button already had the focus.
    QTest::keyClick(window->closeButton(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->saveProblemMark());
    QTest::keyClick(window->saveProblemMark(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->pauseButton());
    QTest::keyClick(window->pauseButton(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->closeButton());
    // Backwards from the close button wraps to the pause button, so the ring closes in both
    // directions.
    QTest::keyClick(window->closeButton(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), window->pauseButton());
    // Return presses the pause button; Ctrl+Tab goes back to the text, as Escape does.
    QTest::keyClick(window->pauseButton(), Qt::Key_Return);
    // init() set this to false, so true can only come from the Return key.
    QVERIFY(userDefaults::risingPaused());
    QTest::keyClick(window->pauseButton(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), window->textView());
    // Ctrl+Tab works both ways: from the text it goes to the close button, as F6 does, and adds no
    // tab to the note.
    QTest::keyClick(window->textView(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), window->closeButton());
    QTest::keyClick(window->closeButton(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), window->textView());
    QCOMPARE(window->textView()->toPlainText(), QStringLiteral("\t"));
}

// The macro supplies main(). The moc output is included after it because a class with Q_OBJECT
// declared in a .cpp file needs its generated code in the same translation unit.
PEMBLET_OFFSCREEN_TEST_MAIN(TestEveryUser)
#include "tst_everyuser.moc"
