/*
 * Checks the desktop entry that starts the program at login, both as text and on disk. Two tables
 * cover the text alone: how autostartEntry writes the Exec line, and when autostartEntryEnabled
 * takes an entry as on. The other tests switch an Autostart on and off in a temporary directory,
 * where setOn returns an empty string on success and otherwise a message. The last one makes syncs
 * fail through the shared syncsFail flag.
 */
#include "failingsync.h"
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestAutostart final : public QObject {
    Q_OBJECT
private slots:
    void execLine_data();
    void execLine();
    void enabled_data();
    void enabled();
    void onAndOff();
    void failedSyncKeepsTheEntry();
};

namespace {

// Gives the value of the first line that starts with "Exec=", whose five characters mid(5) drops,
// or an empty string when there is none. It takes no notice of groups.
QString execOf(const QString &entry)
{
    for (const QString &line : entry.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    }
    return {};
}

} // namespace

// The bare name is expected when the search path finds the very program that is running; when it
// finds another or none, the full path is written so that login starts the right one.
void TestAutostart::execLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("exec");
    // Files that are there, as the program and what the search path finds are.
    QTest::newRow("found by name") << QStringLiteral("/bin/sh") << QStringLiteral("/bin/sh")
                                   << QStringLiteral("pemblet --restore");
    QTest::newRow("another one first on the path") << QStringLiteral(
        "/bin/sh") << QStringLiteral("/bin/true") << QStringLiteral("/bin/sh --restore");
    QTest::newRow("none on the path") << QStringLiteral("/opt/build/pemblet") << QString()
                                      << QStringLiteral("/opt/build/pemblet --restore");
    // The quotes enclose the path only; --restore has to stay outside, or it would become part of
    // the program's name.
    QTest::newRow("a space") << QStringLiteral("/home/a b/pemblet") << QString()
                             << QStringLiteral("\"/home/a b/pemblet\" --restore");
    // Quoted, then each backslash of the value written twice.
    QTest::newRow("quote, dollar, backslash, per cent")
        << QStringLiteral("/x/\"$`\\%/pemblet") << QString()
        << QStringLiteral("\"/x/\\\\\"\\\\$\\\\`\\\\\\\\%%/pemblet\" --restore");
    // A line break would end the Exec line in the middle of the path, so the bare name is written
    // instead.
    QTest::newRow("a line break cannot be written")
        << QStringLiteral("/x\ny/pemblet") << QString() << QStringLiteral("pemblet --restore");
}

void TestAutostart::execLine()
{
    QFETCH(QString, program);
    QFETCH(QString, found);
    QFETCH(QString, exec);
    const QString entry = autostartEntry(program, found);
    QCOMPARE(execOf(entry), exec);
    QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\n")));
    // What is written must read back as switched on, which ties the two functions together.
    QVERIFY(autostartEntryEnabled(entry));
}

void TestAutostart::enabled_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("plain") << QStringLiteral("[Desktop Entry]\nExec=pemblet --restore\n") << true;
    QTest::newRow("hidden") << QStringLiteral("[Desktop Entry]\nHidden=true\n") << false;
    QTest::newRow("hidden false") << QStringLiteral("[Desktop Entry]\nHidden=false\n") << true;
    // Either key is enough to switch an entry off; Hidden does not have to be there.
    QTest::newRow("turned off by GNOME")
        << QStringLiteral("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n") << false;
    // Blanks around the line, the key and the value do not count.
    QTest::newRow("spaces around") << QStringLiteral("[Desktop Entry]\n Hidden = true \n") << false;
    // Only the [Desktop Entry] group decides; a Hidden in an action's group says nothing about the
    // entry itself.
    QTest::newRow("in another group")
        << QStringLiteral("[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n") << true;
}

void TestAutostart::enabled()
{
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QCOMPARE(autostartEntryEnabled(text), enabled);
}

void TestAutostart::onAndOff()
{
    QTemporaryDir home;
    const Autostart autostart(
        home.path() + QStringLiteral("/config/autostart"), QStringLiteral("/usr/bin/pemblet"));
    QVERIFY(!autostart.isOn());
    // Turning off what is off is no failure.
    QCOMPARE(autostart.setOn(false), QString());
    // The directory is made as needed.
    QCOMPARE(autostart.setOn(true), QString());
    QVERIFY(autostart.isOn());
    QCOMPARE(autostart.entryPath(),
        home.path() + QStringLiteral("/config/autostart/pemblet-autostart.desktop"));
    QCOMPARE(autostart.setOn(false), QString());
    QVERIFY(!QFile::exists(autostart.entryPath()));
    QVERIFY(!autostart.isOn());
    // A directory that cannot be made is said.
    QFile blocker(home.path() + QStringLiteral("/file"));
    // A regular file stands where a parent directory is needed, so making the directory fails for
    // any user, root included, which taking away permissions would not ensure.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Autostart blocked(home.path() + QStringLiteral("/file/autostart"), QString());
    QVERIFY(!blocked.setOn(true).isEmpty());
    QVERIFY(!blocked.isOn());
}

// A sync that fails keeps the entry there was, whole, and is said.
void TestAutostart::failedSyncKeepsTheEntry()
{
    QTemporaryDir home;
    const QString directory = home.path() + QStringLiteral("/autostart");
    // The new path differs from the one in the old entry, so the text on disk tells which of the
    // two is there.
    const Autostart autostart(directory, QStringLiteral("/opt/new/pemblet"));
    const QByteArray before = "[Desktop Entry]\nType=Application\nExec=/opt/old/pemblet\n";
    QVERIFY(QDir().mkpath(directory));
    QFile old(autostart.entryPath());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(before);
    old.close();

    syncsFail = true;
    const QString said = autostart.setOn(true);
    // Put back before the first check, because a failed check returns at once and would leave the
    // flag set.
    syncsFail = false;
    QCOMPARE(said, QStringLiteral("Input/output error"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), before);
    old.close();
    // Hidden files are listed too, so a temporary file left by the failed attempt would be noticed
    // even under a dotted name.
    QCOMPARE(QDir(directory).entryList(QDir::Files | QDir::Hidden),
        {QStringLiteral("pemblet-autostart.desktop")});

    // The same object succeeds once syncs work again, so the failure left nothing behind that
    // blocks a retry.
    QCOMPARE(autostart.setOn(true), QString());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(old.readAll().contains("Exec=/opt/new/pemblet"));
}

QTEST_APPLESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
