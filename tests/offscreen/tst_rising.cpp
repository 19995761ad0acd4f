#include "appdelegateprobe.h"
#include "fakeraiser.h"
#include "fakescreens.h"
#include "testmain.h"

#include "notes/notetextview.h"
#include "notes/pausebutton.h"
#include "platform/userdefaults.h"
#include "rising/fade.h"
#include "storage/notesstore.h"

#include <QAction>
#include <QPointer>
#include <QSettings>
#include <QWindow>

#include <cmath>

class TestRising final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noRiseBeforeOneInterval();
    void riseFadesEveryShownNote();
    void riseDuringFadeStartsOver();
    void riseSendsOnlyWhatShows();
    void pausedFiringChangesNothing();
    void restartLeavesOneTimer();
    void resumeRestartsTheCountdown();
    void toggleTwiceReturns();
    void buttonClickRestylesEverything();
    void stateSurvivesARestart();
    void toolTipsNameTheInterval();
    void startSettlesTheNotesItRestored();

private:
    AppDelegate &launch(double riseEvery);
    std::unique_ptr<AppDelegate> delegate_;
    std::shared_ptr<std::vector<FakeRaiser::Call>> raised_;
    std::shared_ptr<QList<QWidget *>> elsewhere_;
    std::shared_ptr<std::vector<QList<QWidget *>>> settled_;
};

namespace {

// The tolerance of 0.01 leaves room for two of the steps named below (2/255 is about 0.0078) and
// still tells a fade under way from its two ends.
bool near(double a, double b)
{
    // Window opacity reads back in steps of 1/255.
    return std::abs(a - b) < 0.01;
}

} // namespace

void TestRising::init()
{
    startAfresh();
}

void TestRising::cleanup()
{
    delegate_.reset();
}

AppDelegate &TestRising::launch(double riseEvery)
{
    LaunchOptions options;
    options.riseInterval = riseEvery;
    options.riseIntervalGiven = true;
    auto raiser = std::make_unique<FakeRaiser>();
    raised_ = raiser->calls;
    elsewhere_ = raiser->elsewhere;
    settled_ = raiser->settled;
    delegate_ = std::make_unique<AppDelegate>(options, std::make_unique<FakeScreens>(),
        std::make_unique<NotesStore>(notesDir()), std::move(raiser));
    AppDelegateProbe::launch(*delegate_);
    return *delegate_;
}

void TestRising::noRiseBeforeOneInterval()
{
    AppDelegate &d = launch(0.6);
    NoteWindow *note = AppDelegateProbe::notes(d).front().get();
    QVERIFY(AppDelegateProbe::riseTimer(d)->isActive());
    QCOMPARE(AppDelegateProbe::riseTimer(d)->interval(), 600);
    QVERIFY(near(note->windowOpacity(), 1.0));
    QTest::qWait(300);
    QVERIFY(raised_->empty());
    QVERIFY(!AppDelegateProbe::fade(d).isFading(note));
    QTRY_VERIFY_WITH_TIMEOUT(!raised_->empty(), 3000);
    QVERIFY(AppDelegateProbe::fade(d).isFading(note));
}

void TestRising::riseFadesEveryShownNote()
{
    AppDelegate &d = launch(300);
    d.newNote();
    d.newNote();
    auto &notes = AppDelegateProbe::notes(d);
    notes[1]->hide();

    AppDelegateProbe::riseNotes(d);
    QVERIFY(near(notes[0]->windowOpacity(), 0.0));
    QVERIFY(near(notes[2]->windowOpacity(), 0.0));
    // The shown notes go to the window system together and in order, already transparent, so
    // that the last one ends frontmost and none shows opaque before its fade.
    QCOMPARE(raised_->size(), std::size_t(1));
    QCOMPARE(raised_->front().windows, (QList<QWidget *>{notes[0].get(), notes[2].get()}));
    QVERIFY(
        near(raised_->front().opacities.at(0), 0.0) && near(raised_->front().opacities.at(1), 0.0));
    // A note that is not shown is left alone.
    QVERIFY(near(notes[1]->windowOpacity(), 1.0));
    QVERIFY(!AppDelegateProbe::fade(d).isFading(notes[1].get()));

    // Halfway through, the ease-in-ease-out curve is near its middle; at the end, opaque.
    QTest::qWait(Fade::durationMs / 2);
    const double middle = notes[0]->windowOpacity();
    QVERIFY2(middle > 0.2 && middle < 0.8, qPrintable(QString::number(middle)));
    QTRY_VERIFY_WITH_TIMEOUT(
        near(notes[0]->windowOpacity(), 1.0) && near(notes[2]->windowOpacity(), 1.0),
        Fade::durationMs * 2);

    const QEasingCurve curve = Fade::curve();
    QVERIFY(curve.valueForProgress(0.1) < 0.05);
    QVERIFY(curve.valueForProgress(0.9) > 0.95);
    QVERIFY(std::abs(curve.valueForProgress(0.5) - 0.5) < 0.01);
}

void TestRising::riseDuringFadeStartsOver()
{
    AppDelegate &d = launch(300);
    NoteWindow *note = AppDelegateProbe::notes(d).front().get();
    AppDelegateProbe::riseNotes(d);
    QTest::qWait(Fade::durationMs * 3 / 4);
    QVERIFY(note->windowOpacity() > 0.5);
    AppDelegateProbe::riseNotes(d);
    QVERIFY(near(note->windowOpacity(), 0.0));
    QVERIFY(AppDelegateProbe::fade(d).isFading(note));
    QTest::qWait(Fade::durationMs / 2);
    QVERIFY(note->windowOpacity() < 0.9);
    QTRY_VERIFY_WITH_TIMEOUT(near(note->windowOpacity(), 1.0), Fade::durationMs * 2);
}

// A rise changes the opacity of the notes a person sees, and of no other: not of a note on another
// workspace or minimised, not of a note once its fade is over. Each change shows another level of
// opacity than the one before.
void TestRising::riseSendsOnlyWhatShows()
{
    AppDelegate &d = launch(300);
    d.newNote();
    d.newNote();
    auto &notes = AppDelegateProbe::notes(d);
    elsewhere_->append(notes[1].get());
    std::vector<std::vector<qreal>> sent(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        connect(notes[i]->windowHandle(), &QWindow::opacityChanged, this,
            [&sent, i](qreal opacity) { sent[i].push_back(opacity); });
    }
    AppDelegateProbe::riseNotes(d);
    // Every shown note is put in front, the one out of view with them, where it stays.
    QCOMPARE(raised_->size(), std::size_t(1));
    QCOMPARE(raised_->front().windows.size(), 3);
    QVERIFY(!AppDelegateProbe::fade(d).isFading(notes[1].get()));
    QTRY_VERIFY_WITH_TIMEOUT(!AppDelegateProbe::fade(d).isRunning(), Fade::durationMs * 3);
    const std::vector<std::vector<qreal>> atTheEnd = sent;
    QTest::qWait(200);
    QCOMPARE(sent, atTheEnd);
    QVERIFY2(sent[1].empty(), qPrintable(QString::number(sent[1].size())));
    for (const std::size_t i : {std::size_t(0), std::size_t(2)}) {
        const std::vector<qreal> &values = sent[i];
        QVERIFY(values.size() >= 8);
        QCOMPARE(values.front(), 0.0);
        QCOMPARE(values.back(), 1.0);
        for (std::size_t k = 1; k < values.size(); ++k) {
            const long before = std::lround(values[k - 1] * Fade::levels);
            const long now = std::lround(values[k] * Fade::levels);
            QVERIFY2(now > before, qPrintable(QStringLiteral("%1 after %2").arg(now).arg(before)));
        }
    }
}

void TestRising::pausedFiringChangesNothing()
{
    AppDelegate &d = launch(0.1);
    NoteWindow *note = AppDelegateProbe::notes(d).front().get();
    d.togglePause();
    QVERIFY(userDefaults::risingPaused());
    // The timer keeps firing while paused; none of its firings touches a note.
    QVERIFY(AppDelegateProbe::riseTimer(d)->isActive());
    QTest::qWait(500);
    QVERIFY(!AppDelegateProbe::fade(d).isFading(note));
    QVERIFY(near(note->windowOpacity(), 1.0));
    QVERIFY(raised_->empty());
}

void TestRising::restartLeavesOneTimer()
{
    AppDelegate &d = launch(300);
    // A QPointer becomes null when its object is deleted, so the checks below show that a restart
    // destroys the old timer and does not merely stop it.
    QPointer<QTimer> first = AppDelegateProbe::riseTimer(d);
    AppDelegateProbe::restartRiseTimer(d);
    QPointer<QTimer> second = AppDelegateProbe::riseTimer(d);
    AppDelegateProbe::restartRiseTimer(d);
    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
    QVERIFY(AppDelegateProbe::riseTimer(d)->isActive());
    QVERIFY(!AppDelegateProbe::riseTimer(d)->isSingleShot());
}

void TestRising::resumeRestartsTheCountdown()
{
    AppDelegate &d = launch(0.8);
    NoteWindow *note = AppDelegateProbe::notes(d).front().get();
    d.togglePause();
    QTest::qWait(600);
    d.togglePause();
    QVERIFY(!userDefaults::risingPaused());
    // Without the restart, the old timer would fire 200 ms from now.
    QTest::qWait(500);
    QVERIFY(raised_->empty());
    QVERIFY(!AppDelegateProbe::fade(d).isFading(note));
    QTRY_VERIFY_WITH_TIMEOUT(!raised_->empty(), 3000);
}

void TestRising::toggleTwiceReturns()
{
    AppDelegate &d = launch(300);
    QAction *item = AppDelegateProbe::pauseMenuItem(d);
    NoteWindow *note = AppDelegateProbe::notes(d).front().get();
    QPointer<QTimer> before = AppDelegateProbe::riseTimer(d);

    item->trigger();
    QVERIFY(userDefaults::risingPaused());
    QVERIFY(!before.isNull()); // pausing keeps the timer
    QCOMPARE(item->text(), QStringLiteral("Resume Rising to Front"));
    QCOMPARE(note->pauseButton()->symbol(), PauseSymbol::Play);

    item->trigger();
    QVERIFY(!userDefaults::risingPaused());
    QVERIFY(before.isNull()); // resuming made it anew
    QCOMPARE(item->text(), QStringLiteral("Pause Rising to Front"));
    QCOMPARE(note->pauseButton()->symbol(), PauseSymbol::Pause);
    // The key was written, not merely left unset.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pemblet"),
        QStringLiteral("Pemblet"));
    QVERIFY(settings.contains(QStringLiteral("risingPaused")));
}

void TestRising::buttonClickRestylesEverything()
{
    AppDelegate &d = launch(300);
    d.newNote();
    d.newNote();
    auto &notes = AppDelegateProbe::notes(d);
    // One note's button is clicked, yet the other notes and the menu item must follow, since the
    // paused state belongs to the app and not to a note.
    QTest::mouseClick(notes[1]->pauseButton(), Qt::LeftButton);
    QVERIFY(userDefaults::risingPaused());
    for (const auto &note : notes) {
        QCOMPARE(note->pauseButton()->symbol(), PauseSymbol::Play);
        QCOMPARE(note->pauseButton()->accessibleName(), QStringLiteral("Resume"));
        QCOMPARE(note->pauseButton()->toolTip(),
            QStringLiteral("Paused: notes stay put. Click to have them rise to the front every 5 "
                           "minutes again."));
        QCOMPARE(note->pauseButton()->tint().rgb(), QColor::fromRgbF(0.7F, 0.45F, 0.2F).rgb());
    }
    QCOMPARE(AppDelegateProbe::pauseMenuItem(d)->text(), QStringLiteral("Resume Rising to Front"));
    // Ctrl+P in a note goes back.
    QTRY_COMPARE(QApplication::activeWindow(), notes[2].get());
    QTest::keyClick(notes[2]->textView(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!userDefaults::risingPaused());
    QCOMPARE(notes[0]->pauseButton()->symbol(), PauseSymbol::Pause);
}

void TestRising::stateSurvivesARestart()
{
    launch(300).togglePause();
    // The first delegate is gone before the second is made, so the paused state can only come from
    // what was stored.
    delegate_.reset();
    AppDelegate &again = launch(300);
    QCOMPARE(
        AppDelegateProbe::pauseMenuItem(again)->text(), QStringLiteral("Resume Rising to Front"));
    QCOMPARE(AppDelegateProbe::notes(again).front()->pauseButton()->symbol(), PauseSymbol::Play);
}

void TestRising::toolTipsNameTheInterval()
{
    // 90 seconds is no whole number of minutes and is named in seconds, while the 300 of the other
    // tests reads as 5 minutes.
    AppDelegate &d = launch(90);
    QCOMPARE(AppDelegateProbe::notes(d).front()->pauseButton()->toolTip(),
        QStringLiteral("Notes rise to the front every 90 seconds. Click to pause."));
}

void TestRising::startSettlesTheNotesItRestored()
{
    // A start that opens a fresh note has nothing restored to settle.
    AppDelegate &first = launch(300);
    first.newNote();
    QVERIFY(settled_->empty());
    AppDelegateProbe::finishSaving(first);
    delegate_.reset();

    // The notes a start restores are handed over once, all of them, once the last one is shown:
    // the window manager may have flagged any of them.
    AppDelegate &d = launch(300);
    const auto &notes = AppDelegateProbe::notes(d);
    QCOMPARE(notes.size(), std::size_t(2));
    QTRY_COMPARE(settled_->size(), std::size_t(1));
    QCOMPARE(settled_->front(), (QList<QWidget *>{notes[0].get(), notes[1].get()}));
}

PEMBLET_OFFSCREEN_TEST_MAIN(TestRising)
#include "tst_rising.moc"
