/*
 * Checks what is derived from the interval at which notes rise, given in seconds as a double.
 * intervalPhrase puts it into words, pauseLook joins those words with the paused state into a
 * symbol, name, tooltip and tint, and riseSchedule turns the interval into an optional period in
 * milliseconds with a warning if needed. pauseActionTitle depends on the paused state alone. The
 * tests share no state, so their order does not matter.
 */
#include "rising/pauselook.h"
#include "rising/riseinterval.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestPauseLook final : public QObject {
    Q_OBJECT
private slots:
    void phrase_data();
    void phrase();
    void looks_data();
    void looks();
    void schedule_data();
    void schedule();
    void titles();
};

void TestPauseLook::phrase_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("phrase");
    // A larger unit is used only when it divides the interval evenly and gives at least two: 300
    // is 5 minutes, but 60 stays in seconds and 3600 in minutes.
    QTest::newRow("300") << 300.0 << QStringLiteral("every 5 minutes");
    QTest::newRow("60") << 60.0 << QStringLiteral("every 60 seconds");
    QTest::newRow("90") << 90.0 << QStringLiteral("every 90 seconds");
    QTest::newRow("120") << 120.0 << QStringLiteral("every 2 minutes");
    // 150 / 60 is 2.5, not a whole number of minutes, so the phrase stays in seconds.
    QTest::newRow("150") << 150.0 << QStringLiteral("every 150 seconds");
    // For one second the number is left out and the unit is singular.
    QTest::newRow("1") << 1.0 << QStringLiteral("every second");
    QTest::newRow("2.5") << 2.5 << QStringLiteral("every 2.5 seconds");
    QTest::newRow("3600") << 3600.0 << QStringLiteral("every 60 minutes");
    QTest::newRow("7200") << 7200.0 << QStringLiteral("every 2 hours");
    // 5400 is 1.5 hours, so hours are passed over, but it is a whole 90 minutes.
    QTest::newRow("5400") << 5400.0 << QStringLiteral("every 90 minutes");
}

void TestPauseLook::phrase()
{
    QFETCH(double, seconds);
    QFETCH(QString, phrase);
    QCOMPARE(QString::fromStdString(intervalPhrase(seconds)), phrase);
}

void TestPauseLook::looks_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("symbol");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolTip");
    // The symbol and name tell what a click will do, not the present state, so rising notes show
    // Pause. The symbol is kept as an int, which spares a meta-type declaration for the enum.
    QTest::newRow("rising, default interval")
        << false << 300.0 << int(PauseSymbol::Pause) << QStringLiteral("Pause")
        << QStringLiteral("Notes rise to the front every 5 minutes. Click to pause.");
    QTest::newRow("paused, default interval")
        << true << 300.0 << int(PauseSymbol::Play) << QStringLiteral("Resume")
        << QStringLiteral("Paused: notes stay put. Click to have them rise to the front every 5 "
                          "minutes again.");
    QTest::newRow("rising every minute")
        << false << 60.0 << int(PauseSymbol::Pause) << QStringLiteral("Pause")
        << QStringLiteral("Notes rise to the front every 60 seconds. Click to pause.");
    QTest::newRow("paused, every 2 minutes")
        << true << 120.0 << int(PauseSymbol::Play) << QStringLiteral("Resume")
        << QStringLiteral("Paused: notes stay put. Click to have them rise to the front every 2 "
                          "minutes again.");
    // pauseLook words a zero as not rising, whereas riseSchedule replaces a zero with 300 seconds.
    QTest::newRow("never rising")
        << false << 0.0 << int(PauseSymbol::Pause) << QStringLiteral("Pause")
        << QStringLiteral("Notes do not rise to the front at this interval. Click to pause.");
}

void TestPauseLook::looks()
{
    QFETCH(bool, paused);
    QFETCH(double, seconds);
    QFETCH(int, symbol);
    QFETCH(QString, name);
    QFETCH(QString, toolTip);
    const PauseLook look = pauseLook(paused, seconds);
    QCOMPARE(int(look.symbol), symbol);
    QCOMPARE(QString::fromStdString(look.accessibleName), name);
    QCOMPARE(QString::fromStdString(look.toolTip), toolTip);
    // The tint follows the paused state alone. The inner parentheses keep the commas in the braces
    // from being read as separate macro arguments.
    QCOMPARE(look.tint, paused ? (Tint{0.7, 0.45, 0.2}) : (Tint{0.45, 0.45, 0.45}));
}

void TestPauseLook::schedule_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<qint64>("periodMs"); // -1: never rises
    QTest::addColumn<bool>("warns");
    QTest::newRow("300") << 300.0 << qint64(300000) << false;
    QTest::newRow("2.5") << 2.5 << qint64(2500) << false;
    // Zero, negative and NaN intervals cannot be used, so each falls back to 300 seconds and
    // warns.
    QTest::newRow("zero") << 0.0 << qint64(300000) << true;
    QTest::newRow("negative") << -5.0 << qint64(300000) << true;
    // NaN compares false with every number, so a test for "zero or less" alone would let it
    // through.
    QTest::newRow("NaN") << double(NAN) << qint64(300000) << true;
    // Infinity is a proper way to ask for no rising: there is no period and no warning.
    QTest::newRow("infinity") << double(INFINITY) << qint64(-1) << false;
    // 3.0e6 seconds are 3,000,000,000 ms, above the 2,147,483,647 of a signed 32-bit integer. The
    // notes then never rise, and unlike infinity this warns. The next row's 2,000,000,000 ms still
    // fit.
    QTest::newRow("longer than a timer holds") << 3.0e6 << qint64(-1) << true;
    QTest::newRow("just within a timer") << 2.0e6 << qint64(2000000000) << false;
    // 1e-6 seconds are 0.001 ms, which would round down to a period of zero; the least period is 1
    // ms.
    QTest::newRow("below a millisecond") << 1e-6 << qint64(1) << false;
}

void TestPauseLook::schedule()
{
    QFETCH(double, interval);
    QFETCH(qint64, periodMs);
    QFETCH(bool, warns);
    const RiseSchedule s = riseSchedule(interval);
    // count() gives bare ticks, so these rows hold only while the period is kept in milliseconds.
    QCOMPARE(s.period ? qint64(s.period->count()) : qint64(-1), periodMs);
    // Only the presence of a warning is checked, so its wording can change freely.
    QCOMPARE(!s.warning.empty(), warns);
}

void TestPauseLook::titles()
{
    QCOMPARE(
        QString::fromStdString(pauseActionTitle(false)), QStringLiteral("Pause Rising to Front"));
    QCOMPARE(
        QString::fromStdString(pauseActionTitle(true)), QStringLiteral("Resume Rising to Front"));
}

QTEST_APPLESS_MAIN(TestPauseLook)
#include "tst_pauselook.moc"
