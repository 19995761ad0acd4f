/*
 * Checks how parseArguments turns an argument vector into LaunchOptions, with two tables and one
 * plain test. A table row is a whole vector, program path first, with the values expected from it;
 * the slot named like the table runs once for each row and parses afresh, so rows share no state.
 * The interval table also expects a rejected flag, because a refused value and a missing one both
 * leave the default of 300.
 */
#include "app/arguments.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using Arguments = std::vector<std::string>;
// QFETCH and addColumn need a type that Qt's meta-type system knows; the vector could not be a
// column without this.
Q_DECLARE_METATYPE(Arguments)

class TestArguments final : public QObject {
    Q_OBJECT
private slots:
    void riseInterval_data();
    void riseInterval();
    void loginLaunch_data();
    void loginLaunch();
    void helpAndVersion();
};

void TestArguments::riseInterval_data()
{
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<double>("interval");
    QTest::addColumn<bool>("rejected");

    const std::string p = "/usr/bin/pemblet";
    QTest::newRow("no arguments") << Arguments{p} << 300.0 << false;
    QTest::newRow("60") << Arguments{p, "--rise-every", "60"} << 60.0 << false;
    QTest::newRow("2.5") << Arguments{p, "--rise-every", "2.5"} << 2.5 << false;
    QTest::newRow("1e2") << Arguments{p, "--rise-every", "1e2"} << 100.0 << false;
    // A hexadecimal value is read to its end: 0x10 gives 1 * 16 + 0 = 16.
    QTest::newRow("hex 0x10") << Arguments{p, "--rise-every", "0x10"} << 16.0 << false;
    QTest::newRow("plus sign") << Arguments{p, "--rise-every", "+7"} << 7.0 << false;
    // The parser does not judge the range: 0 and -5 come through unrejected, so code that uses the
    // interval cannot take it to be positive.
    QTest::newRow("zero taken") << Arguments{p, "--rise-every", "0"} << 0.0 << false;
    QTest::newRow("negative taken") << Arguments{p, "--rise-every", "-5"} << -5.0 << false;
    // A flag with nothing after it is no rejection; the default simply stays.
    QTest::newRow("last argument") << Arguments{p, "--rise-every"} << 300.0 << false;
    // From here on, text that is not a number from its first character to its last, blanks
    // included, leaves 300 and is reported as rejected.
    QTest::newRow("empty value") << Arguments{p, "--rise-every", ""} << 300.0 << true;
    QTest::newRow("space before") << Arguments{p, "--rise-every", " 60"} << 300.0 << true;
    QTest::newRow("tab before") << Arguments{p, "--rise-every", "\t60"} << 300.0 << true;
    QTest::newRow("space after") << Arguments{p, "--rise-every", "60 "} << 300.0 << true;
    QTest::newRow("unit after") << Arguments{p, "--rise-every", "60s"} << 300.0 << true;
    QTest::newRow("abc") << Arguments{p, "--rise-every", "abc"} << 300.0 << true;
    // Whatever follows the flag is its value, even when it looks like an option.
    QTest::newRow("--restore as value")
        << Arguments{p, "--rise-every", "--restore"} << 300.0 << true;
    QTest::newRow("joined form") << Arguments{p, "--rise-every=60"} << 300.0 << false;
    // The search ends at the first flag, so a later good value does not make up for a bad one.
    QTest::newRow("first occurrence only")
        << Arguments{p, "--rise-every", "abc", "--rise-every", "60"} << 300.0 << true;
    QTest::newRow("first occurrence wins")
        << Arguments{p, "--rise-every", "10", "--rise-every", "60"} << 10.0 << false;
    QTest::newRow("other case") << Arguments{p, "--RISE-EVERY", "60"} << 300.0 << false;
    // 1e999 is beyond the largest double, about 1.8e308; it is taken as infinity, not rejected.
    QTest::newRow("overflow reads as infinity")
        << Arguments{p, "--rise-every", "1e999"} << double(INFINITY) << false;
    QTest::newRow("infinity") << Arguments{p, "--rise-every", "inf"} << double(INFINITY) << false;
    QTest::newRow("comma is not a decimal point")
        << Arguments{p, "--rise-every", "2,5"} << 300.0 << true;
}

void TestArguments::riseInterval()
{
    QFETCH(Arguments, arguments);
    QFETCH(double, interval);
    QFETCH(bool, rejected);
    const LaunchOptions options = parseArguments(arguments);
    QCOMPARE(options.riseInterval, interval);
    QCOMPARE(options.riseValueRejected, rejected);
    // Given, taken or not, whenever a value follows the first --rise-every.
    const auto flag = std::find(arguments.begin(), arguments.end(), "--rise-every");
    // The && order matters: flag + 1 may be formed only when flag is not the end.
    QCOMPARE(
        options.riseEveryValue.has_value(), flag != arguments.end() && flag + 1 != arguments.end());
    if (options.riseEveryValue)
        QCOMPARE(*options.riseEveryValue, *(flag + 1));
}

void TestArguments::loginLaunch_data()
{
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<bool>("atLogin");
    QTest::addColumn<double>("interval");

    const std::string p = "pemblet";
    QTest::newRow("none") << Arguments{p} << false << 300.0;
    QTest::newRow("--restore") << Arguments{p, "--restore"} << true << 300.0;
    QTest::newRow("after other arguments")
        << Arguments{p, "--rise-every", "60", "--restore"} << true << 60.0;
    // Being consumed as the interval's value does not hide --restore: it still marks a login
    // launch, while the interval stays at 300.
    QTest::newRow("right after --rise-every")
        << Arguments{p, "--rise-every", "--restore"} << true << 300.0;
    QTest::newRow("other case") << Arguments{p, "--Restore"} << false << 300.0;
    QTest::newRow("joined") << Arguments{p, "--restore=1"} << false << 300.0;
    // The first element is searched like the others, not skipped as the program's path.
    QTest::newRow("program path itself") << Arguments{"--restore"} << true << 300.0;
}

void TestArguments::loginLaunch()
{
    QFETCH(Arguments, arguments);
    QFETCH(bool, atLogin);
    QFETCH(double, interval);
    const LaunchOptions options = parseArguments(arguments);
    QCOMPARE(options.launchedAtLogin, atLogin);
    QCOMPARE(options.riseInterval, interval);
}

void TestArguments::helpAndVersion()
{
    QVERIFY(parseArguments({"pemblet", "--help"}).showHelp);
    QVERIFY(parseArguments({"pemblet", "--version"}).showVersion);
    QVERIFY(!parseArguments({"pemblet", "--restore"}).showHelp);
    QVERIFY(!parseArguments({"pemblet"}).showVersion);
    QVERIFY(QString::fromStdString(usageText()).contains(QLatin1String("--rise-every")));
}

QTEST_APPLESS_MAIN(TestArguments)
#include "tst_arguments.moc"
