/*
 * Table-driven checks of two functions: one turns a number of seconds into a menu-style title, the
 * other picks the interval to start with. Each _data function fills rows that Qt Test feeds one by
 * one to the slot of the same name, so column names and types must match between the two.
 */
#include "rising/risechoices.h"

#include <QTest>

#include <limits>

class TestRiseChoices final : public QObject {
    Q_OBJECT
private slots:
    void titles_data();
    void titles();
    void startInterval_data();
    void startInterval();
};

void TestRiseChoices::titles_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("title");
    QTest::newRow("60") << 60.0 << QStringLiteral("1 Minute");
    QTest::newRow("120") << 120.0 << QStringLiteral("2 Minutes");
    QTest::newRow("900") << 900.0 << QStringLiteral("15 Minutes");
    QTest::newRow("3600") << 3600.0 << QStringLiteral("1 Hour");
    QTest::newRow("7200") << 7200.0 << QStringLiteral("2 Hours");
    // An hour and a half is not a whole number of hours, so the title drops to minutes: 5400 / 60
    // = 90.
    QTest::newRow("5400") << 5400.0 << QStringLiteral("90 Minutes");
    // Likewise 90 is not a whole number of minutes, so it stays in seconds.
    QTest::newRow("90") << 90.0 << QStringLiteral("90 Seconds");
    QTest::newRow("1") << 1.0 << QStringLiteral("1 Second");
    QTest::newRow("2.5") << 2.5 << QStringLiteral("2.5 Seconds");
    QTest::newRow("never") << 0.0 << QStringLiteral("Never");
    // Infinity shares its title with zero.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("Never");
}

void TestRiseChoices::titles()
{
    QFETCH(double, seconds);
    QFETCH(QString, title);
    QCOMPARE(QString::fromStdString(riseChoiceTitle(seconds)), title);
}

void TestRiseChoices::startInterval_data()
{
    using Seconds = std::optional<double>;
    QTest::addColumn<Seconds>("commandLine");
    QTest::addColumn<Seconds>("chosen");
    QTest::addColumn<double>("interval");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // With neither value given, the result is the default of 300 seconds.
    QTest::newRow("neither") << Seconds() << Seconds() << 300.0;
    QTest::newRow("chosen") << Seconds() << Seconds(600) << 600.0;
    QTest::newRow("command line over chosen") << Seconds(90) << Seconds(600) << 90.0;
    // The command line's value is taken as it is; the rise timer deals with odd ones.
    QTest::newRow("command line zero") << Seconds(0) << Seconds(600) << 0.0;
    // What the settings file holds is the user's to edit: only a usable interval counts.
    QTest::newRow("chosen zero") << Seconds() << Seconds(0) << 300.0;
    QTest::newRow("chosen negative") << Seconds() << Seconds(-5) << 300.0;
    // NaN compares false with everything, so a lone "not above zero" test written as <= 0 would
    // let it through.
    QTest::newRow("chosen NaN") << Seconds() << Seconds(nan) << 300.0;
    // Infinity is above zero, so a sign check alone would accept it.
    QTest::newRow("chosen infinite") << Seconds() << Seconds(inf) << 300.0;
}

void TestRiseChoices::startInterval()
{
    using Seconds = std::optional<double>;
    QFETCH(Seconds, commandLine);
    QFETCH(Seconds, chosen);
    QFETCH(double, interval);
    QCOMPARE(startRiseInterval(commandLine, chosen), interval);
}

// No application object is created, so the tested functions must work without one.
QTEST_APPLESS_MAIN(TestRiseChoices)
#include "tst_risechoices.moc"
