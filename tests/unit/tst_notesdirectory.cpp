/*
 * Checks how the path of the notes directory is chosen from the environment, and how that
 * directory is then examined and held open. Table-driven tests feed rows to the path functions and
 * to HeldDirectory, comparing the exact path or refusal text that comes back; two further tests
 * walk through a single scenario by hand. They work on real directories, links, modes and owners
 * under a scratch directory made anew for every row. Because the tests change the environment, the
 * current directory and file modes, which belong to the whole process, what was there at the start
 * is saved once and put back after each row. The cases that give files to another user need root
 * and are skipped or cut short without it.
 */
#include "scratchfiles.h"
#include "storage/helddirectory.h"
#include "storage/notesdirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The functions under test take paths as raw bytes, so rows written as QString go through Qt's
// file name encoding, the same one that Qt uses when it opens the file.
std::string bytesOf(const QString &text)
{
    return QFile::encodeName(text).toStdString();
}

QString textOf(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace

// Where the notes directory is, and how it is held: the one rule of the launcher and the program.
class TestNotesDirectory final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around every data row, not once per test function, so rows
    // can't see each other's directories or messages.
    void init();
    void cleanup();

    // A slot whose name ends in _data fills the table for the slot of the same name without the
    // suffix; the two are tied by name alone, so rename them together.
    void directoryFor_data();
    void directoryFor();
    void directoryFromEnvironment_data();
    void directoryFromEnvironment();
    void launcherFindsTheSameDirectory_data();
    void launcherFindsTheSameDirectory();
    void refusesTheWay_data();
    void refusesTheWay();
    void refusesWhatOthersOwn_data();
    void refusesWhatOthersOwn();
    void heldDirectoryStaysWhenItsPathChanges();
    void settingsRuleLooksAtOwnersAlone();

private:
    // The view need not end in a null byte, so its length is passed along. The callable keeps a
    // pointer to this object and must not outlive it.
    MessageSink sink()
    {
        return [this](std::string_view line) {
            messages_ << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        };
    }
    QString dirPath(const QString &relative) const { return tmp_->filePath(relative); }

    std::unique_ptr<QTemporaryDir> tmp_;
    // Lines received through sink() during the current row. Tests compare the whole list, so an
    // unexpected message fails a row as surely as a missing one.
    QStringList messages_;
    QString startDirectory_;
    // The second part is nullopt where the variable was unset at the start, which is not the same
    // as set to an empty value: the rules under test tell the two apart.
    QList<QPair<QByteArray, std::optional<QByteArray>>> variables_;
    // Paths whose mode a test has changed. cleanup() gives them 0700 again, so that the scratch
    // directory can be emptied whatever mode a row chose.
    QStringList modesToRestore_;
};

void TestNotesDirectory::initTestCase()
{
    startDirectory_ = QDir::currentPath();
    for (const char *name : {"PEMBLET_DATA_DIR", "XDG_DATA_HOME", "HOME"}) {
        // qgetenv() alone gives an empty array both for an unset and for an empty variable, hence
        // the separate question whether it is set.
        variables_.append(
            {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    }
}

void TestNotesDirectory::init()
{
    tmp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp_->isValid());
    messages_.clear();
}

// Runs after a failed or skipped row too. The order matters: modes first, so the tree can be
// deleted; then out of the scratch directory, which may be the current one; the scratch directory
// itself goes last.
void TestNotesDirectory::cleanup()
{
    // The result is ignored on purpose: a path may be gone by now, as when a test removes the
    // directory it had opened to others.
    for (const QString &path : std::as_const(modesToRestore_))
        ::chmod(QFile::encodeName(path).constData(), 0700);
    modesToRestore_.clear();
    QDir::setCurrent(startDirectory_);
    for (const auto &[name, value] : std::as_const(variables_)) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
    tmp_.reset();
}

void TestNotesDirectory::directoryFor_data()
{
    QTest::addColumn<bool>("variableSet");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("dataLocation");
    QTest::addColumn<QString>("expected"); // $CWD stands for the current directory
    QTest::addColumn<bool>("warns");

    const QString home = QStringLiteral("/home/u/.local/share");
    QTest::newRow("absolute variable") << true << "/srv/notes" << home << "/srv/notes" << false;
    // The value must come back byte for byte. Tidying "/srv/../notes//" to "/notes" would name
    // another place if /srv were a link.
    QTest::newRow("absolute variable kept as given")
        << true << "/srv/../notes//" << home << "/srv/../notes//" << false;
    // Set but empty counts as a relative path with nothing in it: the result is the current
    // directory itself, with no "PembletNotes" added and the data location passed over.
    QTest::newRow("empty variable is the current directory")
        << true << "" << home << "$CWD" << false;
    QTest::newRow("relative variable")
        << true << "data/notes" << home << "$CWD/data/notes" << false;
    // The dots stay in the result: with /tmp/x as the current directory, "../up" gives
    // "/tmp/x/../up", not "/tmp/up".
    QTest::newRow("relative variable with dots")
        << true << "../up" << home << "$CWD/../up" << false;
    QTest::newRow("variable with spaces and non-ASCII")
        << true << QStringLiteral("/tmp/my notes \u00e9") << home
        << QStringLiteral("/tmp/my notes \u00e9") << false;
    QTest::newRow("no variable") << false << "" << home << home + "/PembletNotes" << false;
    // The one row that warns: with neither a variable nor a data location, the notes end up below
    // whatever directory the program was started in, and the user is told which.
    QTest::newRow("no variable, no data location") << false << ""
                                                   << ""
                                                   << "$CWD/PembletNotes" << true;
    // No warning here, though the data location is missing as well: the variable decides first, so
    // the missing location never comes into play.
    QTest::newRow("empty variable, no data location") << true << ""
                                                      << ""
                                                      << "$CWD" << false;
}

void TestNotesDirectory::directoryFor()
{
    QFETCH(bool, variableSet);
    QFETCH(QString, variable);
    QFETCH(QString, dataLocation);
    QFETCH(QString, expected);
    QFETCH(bool, warns);

    QVERIFY(QDir::setCurrent(tmp_->path()));
    // Asked of QDir rather than taken from tmp_, since the system reports the current directory
    // with links resolved, and the temporary path may lead through one.
    expected.replace(QStringLiteral("$CWD"), QDir::currentPath());
    const std::optional<std::string> value
        = variableSet ? std::optional(bytesOf(variable)) : std::nullopt;

    QCOMPARE(textOf(notesDirectoryFor(value, bytesOf(dataLocation), sink())), expected);
    // Exactly one line, with the program's prefix and the path that was chosen, so the warning can
    // be acted upon.
    if (warns) {
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_.first().startsWith(QStringLiteral("pemblet: warning: "))
                && messages_.first().contains(expected),
            qPrintable(messages_.first()));
    } else {
        QCOMPARE(messages_, QStringList());
    }
}

void TestNotesDirectory::directoryFromEnvironment_data()
{
    QTest::addColumn<bool>("variableSet");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("expected"); // $CWD and $XDG stand for the current and data directory

    QTest::newRow("variable set") << true << "/srv/pemblet"
                                  << "/srv/pemblet";
    QTest::newRow("variable set but empty") << true << ""
                                            << "$CWD";
    QTest::newRow("variable relative") << true << "n"
                                       << "$CWD/n";
    QTest::newRow("variable unset") << false << ""
                                    << "$XDG/PembletNotes";
}

void TestNotesDirectory::directoryFromEnvironment()
{
    QFETCH(bool, variableSet);
    QFETCH(QString, variable);
    QFETCH(QString, expected);

    const QString xdg = dirPath(QStringLiteral("xdg-data"));
    QVERIFY(QDir().mkpath(xdg));
    QVERIFY(QDir::setCurrent(tmp_->path()));
    // Points the data location into the scratch directory, so that the "variable unset" row
    // doesn't depend on the home of whoever runs the tests.
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg));
    if (variableSet)
        qputenv("PEMBLET_DATA_DIR", QFile::encodeName(variable));
    else
        qunsetenv("PEMBLET_DATA_DIR");
    expected.replace(QStringLiteral("$CWD"), QDir::currentPath())
        .replace(QStringLiteral("$XDG"), xdg);

    QCOMPARE(textOf(notesDirectoryFromEnvironment(sink())), expected);
    QCOMPARE(messages_, QStringList());
    // Working out the path must not create anything; making the directory is left to
    // HeldDirectory.
    QVERIFY(!QFileInfo::exists(xdg + QStringLiteral("/PembletNotes")));
}

// The launcher looks for a running instance without Qt; it must name the very directory that the
// full program uses, or it would hand a start to the instance of other notes.
void TestNotesDirectory::launcherFindsTheSameDirectory_data()
{
    // Variables: "-" for unset; $TMP stands for the scratch directory, the current directory too.
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QString>("xdgDataHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("made"); // the directory that exists, relative to $TMP; "" for none

    QTest::newRow("variable absolute") << "$TMP/notes"
                                       << "-"
                                       << "$TMP/h"
                                       << "notes";
    // The "." has to vanish: the launcher's answer is compared with the canonical path, so it must
    // be "$TMP/notes/x".
    QTest::newRow("variable relative") << "notes/./x"
                                       << "-"
                                       << "$TMP/h"
                                       << "notes/x";
    QTest::newRow("variable empty") << ""
                                    << "$TMP/d"
                                    << "$TMP/h"
                                    << ".";
    // Both must name the target of the link, not the link. Otherwise two spellings of one
    // directory would look like two sets of notes.
    QTest::newRow("variable through a link") << "$TMP/link"
                                             << "-"
                                             << "$TMP/h"
                                             << "notes";
    QTest::newRow("data home") << "-"
                               << "$TMP/d"
                               << "$TMP/h"
                               << "d/PembletNotes";
    QTest::newRow("data home with slashes") << "-"
                                            << "$TMP//d/"
                                            << "$TMP/h"
                                            << "d/PembletNotes";
    // A relative XDG_DATA_HOME is invalid by the XDG base directory rules, so both sides fall back
    // to .local/share under HOME, not to "$TMP/d".
    QTest::newRow("data home relative: ignored") << "-"
                                                 << "d"
                                                 << "$TMP/h"
                                                 << "h/.local/share/PembletNotes";
    QTest::newRow("no home: the current directory") << "-"
                                                    << "-"
                                                    << "-"
                                                    << "PembletNotes";
    // With neither path absolute, nothing is built from "d" or "h": the result is PembletNotes
    // directly in the current directory.
    QTest::newRow("home relative: the current directory") << "-"
                                                          << "d"
                                                          << "h"
                                                          << "PembletNotes";
    // An empty XDG_DATA_HOME counts as unset, unlike an empty PEMBLET_DATA_DIR, which means the
    // current directory.
    QTest::newRow("data home empty") << "-"
                                     << ""
                                     << "$TMP/h"
                                     << "h/.local/share/PembletNotes";
    QTest::newRow("data home unset") << "-"
                                     << "-"
                                     << "$TMP/h/"
                                     << "h/.local/share/PembletNotes";
    // The path is well defined, "$TMP/d/PembletNotes", but nothing is there. The launcher must
    // then answer nullopt, as no instance can be using a directory that doesn't exist.
    QTest::newRow("directory missing") << "-"
                                       << "$TMP/d"
                                       << "$TMP/h"
                                       << "";
}

void TestNotesDirectory::launcherFindsTheSameDirectory()
{
    QFETCH(QString, dataDir);
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, home);
    QFETCH(QString, made);

    // Canonical from the start, so that the paths built from it can be compared as text even if
    // the temporary directory is reached through a link.
    const QString root = QFileInfo(tmp_->path()).canonicalFilePath();
    QVERIFY(QDir::setCurrent(root));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/notes")));
    QVERIFY(QFile::link(root + QStringLiteral("/notes"), root + QStringLiteral("/link")));
    if (!made.isEmpty())
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + made));
    // Takes the value by copy because replace() changes it in place. "-" unsets the variable,
    // while "" sets it to an empty value.
    const auto set = [&root](const char *name, QString value) {
        if (value == QStringLiteral("-"))
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value.replace(QStringLiteral("$TMP"), root)));
    };
    set("PEMBLET_DATA_DIR", dataDir);
    set("XDG_DATA_HOME", xdgDataHome);
    set("HOME", home);

    // canonicalFilePath() gives an empty string for a path that doesn't exist, which is what the
    // "directory missing" row expects.
    const QString full
        = QFileInfo(textOf(notesDirectoryFromEnvironment(sink()))).canonicalFilePath();
    const std::optional<std::string> launcher = existingNotesDirectoryFromEnvironment();
    if (made.isEmpty()) {
        QCOMPARE(full, QString());
        QVERIFY(!launcher);
    } else {
        QCOMPARE(full, QFileInfo(root + QLatin1Char('/') + made).canonicalFilePath());
        QVERIFY(launcher);
        // The launcher's bytes are compared as they are, not made canonical first: it must have
        // resolved links, dots and doubled slashes by itself.
        QCOMPARE(QFile::decodeName(QByteArray::fromStdString(*launcher)), full);
    }
}

void TestNotesDirectory::refusesTheWay_data()
{
    // Directories made under the scratch directory, each "PATH MODE", or "PATH>TARGET" for a link
    // of the user's; then the notes directory; the refusal with {T} for the scratch directory, or
    // "" when it is held. make: the notes directory may be made.
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<bool>("make");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("all the user's")
        << QStringList{"a 0700", "a/notes 0700"} << "a/notes" << false << "";
    QTest::newRow("a parent others may read")
        << QStringList{"a 0755", "a/notes 0700"} << "a/notes" << false << "";
    // The mode of the notes directory itself is no help here: whoever can write to its parent can
    // rename it away and put another in its place.
    QTest::newRow("a parent open to all")
        << QStringList{"a 0777", "a/notes 0700"} << "a/notes" << false
        << "it lies inside {T}/a, which others can write to (mode 0777)";
    // Write permission for the group is enough to refuse; it need not be open to everyone.
    QTest::newRow("a parent its group can write to")
        << QStringList{"a 0770", "a/notes 0700"} << "a/notes" << false
        << "it lies inside {T}/a, which others can write to (mode 0770)";
    // Every directory on the way counts, not just the immediate parent: a/b is private, yet a/b
    // itself could be swapped for another.
    QTest::newRow("a grandparent open to all")
        << QStringList{"a 0777", "a/b 0700", "a/b/notes 0700"} << "a/b/notes" << false
        << "it lies inside {T}/a, which others can write to (mode 0777)";
    // In a sticky directory an entry can be renamed or removed only by its owner, the directory's
    // owner or root, so being open to all does no harm to the notes directory.
    QTest::newRow("a sticky parent open to all, as /tmp")
        << QStringList{"a 1777", "a/notes 0700"} << "a/notes" << false << "";
    QTest::newRow("to be made in a parent open to all")
        << QStringList{"a 0777"} << "a/notes" << true
        << "it would be made inside {T}/a, which others can write to (mode 0777)";
    QTest::newRow("to be made in a sticky parent")
        << QStringList{"a 1777"} << "a/notes" << true << "";
    QTest::newRow("through the user's link")
        << QStringList{"a 0700", "a/notes 0700", "link>a"} << "link/notes" << false << "";
    // The refusal names {T}/a, where the link leads, and not {T}/link: the place that has to be
    // changed is the real one.
    QTest::newRow("through the user's link into a parent open to all")
        << QStringList{"a 0777", "a/notes 0700", "link>a"} << "link/notes" << false
        << "it lies inside {T}/a, which others can write to (mode 0777)";
    // The ".." is taken from where the link leads: a/link is a/b, its parent is a, and so the path
    // ends at a/notes.
    QTest::newRow("a link that is the notes directory, back up with ..")
        << QStringList{"a 0700", "a/b 0700", "a/notes 0700", "a/link>b"} << "a/link/../notes"
        << false << "";
    // Shortened as text, "a/../b" would be just "b" and pass. The way really goes through a, so a
    // is judged too.
    QTest::newRow("dots through a parent open to all")
        << QStringList{"a 0777", "b 0700"} << "a/../b" << false
        << "it lies inside {T}/a, which others can write to (mode 0777)";
    // Open to others itself, the directory gets a wording of its own that tells the user the
    // command to run.
    QTest::newRow("the notes directory open to all")
        << QStringList{"notes 0777"} << "notes" << false
        << "others can write to it (mode 0777; chmod go-w makes it yours alone)";
    QTest::newRow("a file on the way")
        << QStringList{"a 0700", "file:a/file"} << "a/file/notes" << false
        << "{T}/a/file, on the way to it, is not a directory";
}

void TestNotesDirectory::refusesTheWay()
{
    QFETCH(QStringList, made);
    QFETCH(QString, directory);
    QFETCH(bool, make);
    QFETCH(QString, refusal);
    const QString root = QFileInfo(tmp_->path()).canonicalFilePath();
    // Entries are made in the order listed, so a parent must come before what lies in it if its
    // own mode is to be set as the row says.
    for (const QString &entry : std::as_const(made)) {
        if (entry.startsWith(QStringLiteral("file:"))) {
            QFile file(root + QLatin1Char('/') + entry.mid(5));
            QVERIFY(file.open(QIODevice::WriteOnly));
            continue;
        }
        // The target is stored as written and so is relative to the link's own directory:
        // "a/link>b" leads to a/b, not to {T}/b.
        if (entry.contains(QLatin1Char('>'))) {
            QVERIFY(QFile::link(entry.section(QLatin1Char('>'), 1),
                root + QLatin1Char('/') + entry.section(QLatin1Char('>'), 0, 0)));
            continue;
        }
        const QString path = root + QLatin1Char('/') + entry.section(QLatin1Char(' '), 0, 0);
        QVERIFY(QDir().mkpath(path));
        // Read as octal, sticky bit included: "1777" becomes 01777.
        const mode_t mode
            = static_cast<mode_t>(entry.section(QLatin1Char(' '), 1).toUInt(nullptr, 8));
        // mkpath() leaves modes to the umask, which would typically turn 0777 into 0755. chmod()
        // isn't subject to it, so the row gets exactly the mode it names.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
        modesToRestore_ << path;
    }
    refusal.replace(QStringLiteral("{T}"), root);

    HeldDirectory held(bytesOf(root + QLatin1Char('/') + directory));
    // look() must give the same verdict as hold() below, so that a caller can ask first and show
    // the same reason.
    QCOMPARE(textOf(held.look().refusal), refusal);
    const HeldDirectory::Finding found
        = held.hold(make ? HeldDirectory::Make::Missing : HeldDirectory::Make::Nothing);
    QCOMPARE(textOf(found.refusal), refusal);
    // Refusal, held and the descriptor must agree: an empty refusal goes with held and a
    // descriptor of 0 or more, any other text with neither.
    QCOMPARE(found.held, refusal.isEmpty());
    QCOMPARE(held.fd() >= 0, refusal.isEmpty());
    if (make) {
        // Nothing is made where it is refused; what is made is the user's alone.
        const QString notes = root + QLatin1Char('/') + directory;
        QCOMPARE(QFileInfo(notes).isDir(), refusal.isEmpty());
        if (refusal.isEmpty())
            QCOMPARE(modeOf(notes), 0700);
    }
}

void TestNotesDirectory::refusesWhatOthersOwn_data()
{
    QTest::addColumn<QString>("owned"); // given to the other user, under the scratch directory
    QTest::addColumn<QString>("link"); // a link made by the other user, "NAME>TARGET", or ""
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("refusal");

    // The parent stays root's, so the owner of the last directory is the sole reason to refuse,
    // and the wording has no "inside".
    QTest::newRow("the notes directory") << "a/notes"
                                         << ""
                                         << "a/notes"
                                         << "it belongs to user 4242, not to root";
    // Just a changes hands; a/mine and a/mine/notes stay root's. Their owner doesn't save them,
    // since the owner of a can rename what lies in it.
    QTest::newRow("a parent") << "a"
                              << ""
                              << "a/mine/notes"
                              << "it lies inside {T}/a, which belongs to user 4242, not to root";
    // Two levels are missing, and the refusal names the nearest directory that exists, {T}/a.
    QTest::newRow("a parent of one to be made")
        << "a"
        << ""
        << "a/PembletNotes/deeper"
        << "it would be made inside {T}/a, which belongs to user 4242, not to root";
    // In a sticky directory a link planted by another user where the notes directory would be.
    QTest::newRow("a link planted by another user")
        << ""
        << "sticky/notes>../mine"
        << "sticky/notes"
        << "it is reached through the link {T}/sticky/notes, which belongs to user 4242, not to "
           "root";
}

void TestNotesDirectory::refusesWhatOthersOwn()
{
    QFETCH(QString, owned);
    QFETCH(QString, link);
    QFETCH(QString, directory);
    QFETCH(QString, refusal);
    // Only root can give a directory away; CI runs as root. Root is also the user who must not
    // take over another's directory.
    if (!isRoot())
        QSKIP("giving a directory to another user takes root");
    const uid_t other = 4242; // no such user: named by number
    const QString root = QFileInfo(tmp_->path()).canonicalFilePath();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/a/mine/notes")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/mine")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sticky")));
    // Sticky and open to all passes the mode check, which leaves the link's owner as the reason
    // for the refusal in the link row.
    QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/sticky")).constData(), 01777) == 0);
    if (!owned.isEmpty()) {
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + owned));
        QVERIFY(
            ::chown(QFile::encodeName(root + QLatin1Char('/') + owned).constData(), other, other)
            == 0);
    }
    if (!link.isEmpty()) {
        const QByteArray name
            = QFile::encodeName(root + QLatin1Char('/') + link.section(QLatin1Char('>'), 0, 0));
        // Resolved from the link's place, "../mine" is {T}/mine, which exists and is root's: the
        // target alone would have been accepted.
        QVERIFY(::symlink(QFile::encodeName(link.section(QLatin1Char('>'), 1)).constData(),
                    name.constData())
            == 0);
        // lchown() changes the link itself; chown() would follow it and give away {T}/mine
        // instead, and the row would test something else.
        QVERIFY(::lchown(name.constData(), other, other) == 0);
    }
    refusal.replace(QStringLiteral("{T}"), root);

    HeldDirectory held(bytesOf(root + QLatin1Char('/') + directory));
    QCOMPARE(textOf(held.look().refusal), refusal);
    // Asks for missing directories to be made, although root could write anywhere here: the
    // refusal has to come before the first mkdir.
    const HeldDirectory::Finding found = held.hold(HeldDirectory::Make::Missing);
    QCOMPARE(textOf(found.refusal), refusal);
    QVERIFY(!found.held);
    // Checked after every row, but it bites in the one that asks for a/PembletNotes/deeper: not
    // even the first missing level may be left behind.
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/a/PembletNotes")));
}

// Once held, the directory is the one written in, whatever its path comes to name: another
// program that can rename what leads to it changes nothing of where the notes go.
void TestNotesDirectory::heldDirectoryStaysWhenItsPathChanges()
{
    const QString root = QFileInfo(tmp_->path()).canonicalFilePath();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/notes")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/elsewhere")));
    HeldDirectory held(bytesOf(root + QStringLiteral("/notes")));
    QVERIFY(held.hold(HeldDirectory::Make::Nothing).held);

    // From here on the old path leads to elsewhere, while the held descriptor still refers to the
    // directory now called moved.
    QVERIFY(QDir().rename(root + QStringLiteral("/notes"), root + QStringLiteral("/moved")));
    QVERIFY(QFile::link(root + QStringLiteral("/elsewhere"), root + QStringLiteral("/notes")));
    // Opened relative to the descriptor, so the path isn't walked again. O_EXCL makes the call
    // fail if the name is already there, so success means that this call created the file.
    const int fd = ::openat(held.fd(), "notes.json", O_CREAT | O_WRONLY | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/moved/notes.json")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/elsewhere/notes.json")));
    QVERIFY(held.refusal().empty());
    // Renamed is not removed: the directory still exists under another name.
    QVERIFY(!held.removed());

    // Opened to others while held: refused from then on; removed: seen as removed.
    QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/moved")).constData(), 0777) == 0);
    // Noted at once, since a failed check below returns from the test early and cleanup() must
    // still find the path.
    modesToRestore_ << root + QStringLiteral("/moved");
    // refusal() reads the mode as it is now, not as it was when the directory was taken; it was
    // empty a few lines above.
    QCOMPARE(textOf(held.refusal()),
        QStringLiteral("others can write to it (mode 0777; chmod go-w makes it yours alone)"));
    QVERIFY(QDir(root + QStringLiteral("/moved")).removeRecursively());
    // The open descriptor keeps the directory's inode alive after its last name is gone, which is
    // why it can still be asked about.
    QVERIFY(held.removed());
}

// The settings directory needs only to be the user's, reached through the user's or root's:
// group-writable places on the way, common with a group of one's own, are no reason to refuse.
void TestNotesDirectory::settingsRuleLooksAtOwnersAlone()
{
    const QString root = QFileInfo(tmp_->path()).canonicalFilePath();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/config")));
    // Set by chmod(), as a common umask of 022 would give 0755 and the two rules would then agree.
    QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/config")).constData(), 0775) == 0);
    modesToRestore_ << root + QStringLiteral("/config");
    const HeldDirectory settings(
        bytesOf(root + QStringLiteral("/config/Pemblet")), HeldDirectory::Rule::Owned);
    QCOMPARE(textOf(settings.look().refusal), QString());
    // Missing is reported apart from refused: no refusal text, but ENOENT, so a caller can tell
    // "not there yet" from "must not be used".
    QCOMPARE(settings.look().error, ENOENT);
    // The same path under the default rule: there the group-writable config directory is reason
    // enough to refuse.
    const HeldDirectory notes(bytesOf(root + QStringLiteral("/config/Pemblet")));
    QVERIFY(!notes.look().refusal.empty());
    // What follows gives the directory away, which takes root; for other users the test ends here
    // as passed, not as skipped.
    if (!isRoot())
        return;
    QVERIFY(
        ::chown(QFile::encodeName(root + QStringLiteral("/config")).constData(), 4242, 4242) == 0);
    // The same object is asked again and sees the new owner, so look() must examine the disk on
    // each call. Pemblet doesn't exist yet, hence "would be made".
    QCOMPARE(textOf(settings.look().refusal),
        QStringLiteral("it would be made inside %1/config, which belongs to user 4242, not to root")
            .arg(root));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestNotesDirectory)
#include "tst_notesdirectory.moc"
