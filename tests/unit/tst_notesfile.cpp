/*
 * Puts NotesFile and NotesStore to work on real files: where notes are written, who may read them,
 * and what becomes of a file that is unreadable, changed by another program or cut short. init()
 * gives each row a new temporary directory, and cleanup() undoes mounts, modes, limits on syncs
 * and reads, and the environment. Messages go through sink() into messages_, where the tests
 * compare their wording and number. A NotesFile compares the file with what it last read or wrote,
 * so tests call read() before write() where a file already exists. With a NotesStore,
 * finishWriting() comes before the results of a save are looked at.
 */
#include "addresslimit.h"
#include "failingreads.h"
#include "failingsync.h"
#include "scratchfiles.h"
#include "storage/atomicfile.h"
#include "storage/closednotes.h"
#include "storage/notescodec.h"
#include "storage/notesfile.h"
#include "storage/notesstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Mode 0700: given back to directories a test has closed, so that they can be written to and
// removed.
constexpr QFileDevice::Permissions ownerAll
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::string bytesOf(const QByteArray &bytes)
{
    return bytes.toStdString();
}

// A clock that always tells the same time, for the names of set-aside copies.
NotesFile::Clock clockAt(const QDateTime &time)
{
    // The time is copied into the clock, which may be kept longer than the argument lives. A fixed
    // time makes the names of copies predictable, down to the second.
    return [time] { return time; };
}

// The conditions under which a save cannot succeed, and the step that lifts each of them.
enum class Fault { DiskFull, ReadOnlyFileSystem, NoWritePermission, DirectoryRemoved, SyncFails };

} // namespace

// Lets the enum be a column of test data. The macro specialises a Qt template of the global
// namespace, so it stands after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(NotesFileContents::Status)

class TestNotesFile final : public QObject {
    Q_OBJECT

private slots:
    // initTestCase() runs once; init() and cleanup() run around each row. cleanup() also runs
    // after a failed or skipped row, so whatever a test changes in the process is put back there
    // and not at the end of the test.
    void initTestCase();
    void init();
    void cleanup();

    void path_data();
    void path();
    void ensureDirectory_data();
    void ensureDirectory();
    void writesPrivateFile_data();
    void writesPrivateFile();
    void reads_data();
    void reads();
    void setsAside_data();
    void setsAside();
    void setAsideWithoutFile();
    void noDescriptorLeftSaysNothingOfTheFile();
    void decodedAheadAsAtLoad_data();
    void decodedAheadAsAtLoad();
    void passingFaultAtStartIsTriedAgain_data();
    void passingFaultAtStartIsTriedAgain();
    void saveWithoutMemoryFails();
    void otherProgramsVersionIsKept_data();
    void otherProgramsVersionIsKept();
    void manyCopiesAreToldOncePerBurst();
    void tellsWhatWasKeptUnread_data();
    void tellsWhatWasKeptUnread();
    void writesThroughTheUsersLink_data();
    void writesThroughTheUsersLink();
    void newLinkIsNotFollowed_data();
    void newLinkIsNotFollowed();
    void refusesDirectoryOthersCanWrite_data();
    void refusesDirectoryOthersCanWrite();
    void refusesDirectoryOfAnotherUser_data();
    void refusesDirectoryOfAnotherUser();
    void removesStaleTemporaryFiles();
    void startTakesTheNewerSaveACrashLeft();
    void protectsWhenSetAsideFails_data();
    void protectsWhenSetAsideFails();
    void writesEveryByte_data();
    void writesEveryByte();
    void refusesWhatAStartWouldNotRead();
    void keepsOldFileWhenWriteFails_data();
    void keepsOldFileWhenWriteFails();

private:
    // The line is copied into a QString at once, as a string_view owns nothing. The sink holds
    // this test object, whose messages_ the tests clear before the part they want to check.
    MessageSink sink()
    {
        return [this](std::string_view line) {
            messages_ << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        };
    }
    // Turns a name relative to the row's temporary directory into a full path.
    QString dirPath(const QString &relative) const { return tmp_->filePath(relative); }
    bool mountTmpfs(const QString &dir, QString *error);
    bool remount(bool readOnly);
    static bool fillVolume(const QString &path);

    // Held by pointer so that init() can make a new directory for each row and cleanup() can
    // remove it at a chosen moment.
    std::unique_ptr<QTemporaryDir> tmp_;
    QStringList messages_;
    // Where a tmpfs is mounted, or empty when there is none; cleanup() unmounts by it.
    QString mountPoint_;
    // Directories whose write permission may have been taken away. Left like that, they would keep
    // the temporary directory from being removed.
    QStringList modesToRestore_;
    QString startDirectory_;
    QByteArray dataDirVariable_;
    // Tells a variable that was set to nothing from one that was not set at all, so that cleanup()
    // can restore either state.
    bool dataDirWasSet_ = false;
    QByteArray xdgDataHome_;
    bool xdgDataHomeWasSet_ = false;
    QByteArray home_;
    mode_t umask_ = 022;
};

// Mounts a file system of 64 KB on dir, so that it can be filled or made read-only without
// touching the disk. Where mounting is not permitted it returns false with the system's reason in
// error, and the callers skip the row. The mode 0700 matters: the root of a tmpfs is open to all
// by default, and a notes directory others can write to is refused.
bool TestNotesFile::mountTmpfs(const QString &dir, QString *error)
{
    if (!QDir().mkpath(dir)
        || ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k,mode=0700")
            != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Set only once the mount stands, so cleanup() never unmounts what was not mounted.
    mountPoint_ = dir;
    return true;
}

bool TestNotesFile::remount(bool readOnly)
{
    // MS_REMOUNT changes the flags of the mount already there and keeps its files; without
    // MS_RDONLY it can be written again.
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", QFile::encodeName(mountPoint_).constData(), "tmpfs", flags,
               "size=64k,mode=0700")
        == 0;
}

// Writes to path until the file system has no byte left.
bool TestNotesFile::fillVolume(const QString &path)
{
    QFile file(path);
    // Unbuffered, so that each write() returns what the file system took. With a buffer the loops
    // below would see success long after the volume was full.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Blocks of 4096 bytes fill most of the room, then single bytes take what is left of it. True
    // means the writing was stopped by an error, as intended here.
    const QByteArray block(4096, 'f');
    while (file.write(block) == block.size()) { }
    while (file.write("f", 1) == 1) { }
    return file.error() != QFileDevice::NoError;
}

void TestNotesFile::initTestCase()
{
    startDirectory_ = QDir::currentPath();
    dataDirWasSet_ = qEnvironmentVariableIsSet("PEMBLET_DATA_DIR");
    dataDirVariable_ = qgetenv("PEMBLET_DATA_DIR");
    xdgDataHomeWasSet_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    xdgDataHome_ = qgetenv("XDG_DATA_HOME");
    home_ = qgetenv("HOME");
    // umask() can be read only by setting it: a first call returns the old value, a second one
    // puts it back.
    umask_ = ::umask(022);
    ::umask(umask_);
}

void TestNotesFile::init()
{
    tmp_ = std::make_unique<QTemporaryDir>();
    // Without a directory the paths below would mean nothing, and a failure here keeps the row
    // from running.
    QVERIFY(tmp_->isValid());
    messages_.clear();
}

// The order counts: faults off, then the unmount, then the permissions, and the temporary
// directory last, as it can be removed only once nothing is mounted in it and its directories can
// be written.
void TestNotesFile::cleanup()
{
    // A row that failed half-way may have left these switched on, and they would spoil the rows
    // after it.
    syncsFail = false;
    failReads({}, 0, 0, 0);
    // MNT_DETACH takes the mount out of the tree even while some file in it is still open, so an
    // unfinished test cannot block the removal.
    if (!mountPoint_.isEmpty()) {
        ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
        mountPoint_.clear();
    }
    for (const QString &path : std::as_const(modesToRestore_))
        QFile::setPermissions(path, ownerAll);
    modesToRestore_.clear();
    ::umask(umask_);
    QDir::setCurrent(startDirectory_);
    if (dataDirWasSet_)
        qputenv("PEMBLET_DATA_DIR", dataDirVariable_);
    else
        qunsetenv("PEMBLET_DATA_DIR");
    if (xdgDataHomeWasSet_)
        qputenv("XDG_DATA_HOME", xdgDataHome_);
    else
        qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", home_);
    // Destroying the object deletes the directory with all that the row left in it.
    tmp_.reset();
}

void TestNotesFile::path_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("path");

    QTest::newRow("plain") << "/srv/notes"
                           << "/srv/notes/notes.json";
    // The slash at the end is not doubled in the path, though directory() returns the name as it
    // was given.
    QTest::newRow("trailing slash") << "/srv/notes/"
                                    << "/srv/notes/notes.json";
    // The root is nothing but a slash, so taking that away and adding one must still give
    // "/notes.json".
    QTest::newRow("root") << "/"
                          << "/notes.json";
}

void TestNotesFile::path()
{
    QFETCH(QString, directory);
    QFETCH(QString, path);

    NotesFile file(directory, sink());
    QCOMPARE(file.directory(), directory);
    QCOMPARE(file.path(), path);
}

void TestNotesFile::ensureDirectory_data()
{
    QTest::addColumn<QString>("existing"); // made beforehand with mode 0755; "file:" a file
    QTest::addColumn<QString>("directory"); // under the temporary directory
    QTest::addColumn<int>("umask");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QStringList>("privateDirs"); // directories that must have mode 0700

    // Parents that had to be made are as private as the directory itself: both a and a/b get 0700.
    QTest::newRow("two missing levels") << ""
                                        << "a/b" << 022 << true << QStringList{"a", "a/b"};
    QTest::newRow("three missing levels, trailing slash")
        << ""
        << "a/b/c/" << 022 << true << QStringList{"a", "a/b", "a/b/c"};
    // The parent that was there is not the program's to change: it keeps 0755, and a/b alone is
    // private.
    QTest::newRow("parent exists") << "a"
                                   << "a/b" << 022 << true << QStringList{"a/b"};
    QTest::newRow("exists already") << "a"
                                    << "a" << 022 << true << QStringList{};
    // Under the umask 0277 a mkdir with mode 0700 yields 0500, in which the next level could not
    // be made by an ordinary user. The row passes only if the mode is set outright after each
    // directory is made.
    QTest::newRow("umask takes owner bits") << ""
                                            << "a/b" << 0277 << true << QStringList{"a", "a/b"};
    // With no umask at all, a directory made with the usual 0777 would be open to everyone.
    QTest::newRow("umask open to all") << ""
                                       << "a/b" << 0 << true << QStringList{"a", "a/b"};
    QTest::newRow("file in the way") << "file:a"
                                     << "a/b" << 022 << false << QStringList{};
    QTest::newRow("file named as the directory") << "file:a"
                                                 << "a" << 022 << false << QStringList{};
}

void TestNotesFile::ensureDirectory()
{
    QFETCH(QString, existing);
    QFETCH(QString, directory);
    QFETCH(int, umask);
    QFETCH(bool, created);
    QFETCH(QStringList, privateDirs);

    // The five characters "file:" are cut off, so "file:a" makes a plain file named a.
    if (existing.startsWith(QStringLiteral("file:"))) {
        QVERIFY(putFile(dirPath(existing.mid(5)), "x"));
    } else if (!existing.isEmpty()) {
        QVERIFY(QDir().mkpath(dirPath(existing)));
        // Set outright so that the umask of whoever runs the test has no say, and before the row's
        // own umask comes into force.
        QVERIFY(QFile::setPermissions(dirPath(existing),
            ownerAll | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                | QFileDevice::ExeOther));
    }
    ::umask(static_cast<mode_t>(umask));

    NotesFile file(dirPath(directory), sink());
    QCOMPARE(file.ensureDirectory(), created);
    QCOMPARE(QFileInfo(dirPath(directory)).isDir(), created);
    for (const QString &dir : std::as_const(privateDirs))
        QCOMPARE(modeOf(dirPath(dir)), 0700);
    // A directory that was there before must come out with the mode it had.
    if (!existing.isEmpty() && !existing.startsWith(QStringLiteral("file:")))
        QCOMPARE(modeOf(dirPath(existing)), 0755);
    // ensureDirectory() answers with false and writes no message, also in the rows where a file
    // stands in the way.
    QCOMPARE(messages_, QStringList());
}

void TestNotesFile::writesPrivateFile_data()
{
    QTest::addColumn<int>("existingMode"); // -1: no notes file before
    QTest::addColumn<int>("umask");

    QTest::newRow("new file") << -1 << 022;
    QTest::newRow("new file, open umask") << -1 << 0;
    // The mode of the old file is not carried over: 0644 and 0666 both end as 0600.
    QTest::newRow("existing file readable by all") << 0644 << 022;
    QTest::newRow("existing file writable by all") << 0666 << 0;
    QTest::newRow("existing private file") << 0600 << 077;
}

void TestNotesFile::writesPrivateFile()
{
    QFETCH(int, existingMode);
    QFETCH(int, umask);

    NotesFile file(tmp_->path(), sink());
    if (existingMode >= 0) {
        QVERIFY(putFile(file.path(), "old"));
        QVERIFY(
            ::chmod(QFile::encodeName(file.path()).constData(), static_cast<mode_t>(existingMode))
            == 0);
        // Read first, as the program does: a file never read would be kept aside as another's.
        QCOMPARE(file.read().status, NotesFileContents::Status::Read);
    }
    ::umask(static_cast<mode_t>(umask));

    // The first write may replace a file with wider permissions, the second replaces the program's
    // own. Both must leave mode 0600 and no second name in the directory, such as that of a
    // temporary file.
    const std::string bytes = R"([{"id":"A1","text":"Milk","frame":"{{200, 200}, {240, 220}}"}])";
    const NotesFileWrite result = file.write(bytes);
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(modeOf(file.path()), 0600);
    QCOMPARE(contents(file.path()).toStdString(), bytes);
    QCOMPARE(entries(tmp_->path()), QStringList{"notes.json"});
    QVERIFY(file.write("[]").ok);
    QCOMPARE(contents(file.path()), QByteArray("[]"));
    QCOMPARE(modeOf(file.path()), 0600);
    QCOMPARE(messages_, QStringList());
}

void TestNotesFile::reads_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<NotesFileContents::Status>("status");
    QTest::addColumn<QByteArray>("bytes");

    using Status = NotesFileContents::Status;
    QTest::newRow("missing") << "missing" << Status::Missing << QByteArray();
    QTest::newRow("regular file") << "file" << Status::Read << QByteArray("[]");
    QTest::newRow("empty file") << "file" << Status::Read << QByteArray();
    // The length 8 keeps the null in the second place. read() hands over the bytes untouched, with
    // the byte order mark and the CR LF; making sense of them is left to the decoder.
    QTest::newRow("any bytes") << "file" << Status::Read
                               << QByteArray("\xFF\0[\xEF\xBB\xBF\r\n", 8);
    QTest::newRow("large file") << "file" << Status::Read << QByteArray(300000, 'n');
    QTest::newRow("link to a file") << "link" << Status::Read << QByteArray("[1]");
    // A link that leads nowhere counts as no file, not as one that cannot be read.
    QTest::newRow("dangling link") << "dangling" << Status::Missing << QByteArray();
    QTest::newRow("directory") << "directory" << Status::Unreadable << QByteArray();
    // Opening a pipe for reading in the ordinary way waits for a writer, and none comes here, so
    // the answer must be given without waiting.
    QTest::newRow("named pipe") << "fifo" << Status::Unreadable << QByteArray();
    QTest::newRow("no read permission") << "unreadable" << Status::Unreadable << QByteArray();
    QTest::newRow("larger than a notes file may be, sparse")
        << "huge" << Status::Unreadable << QByteArray();
}

void TestNotesFile::reads()
{
    QFETCH(QString, kind);
    QFETCH(NotesFileContents::Status, status);
    QFETCH(QByteArray, bytes);

    NotesFile file(tmp_->path(), sink());
    const QByteArray path = QFile::encodeName(file.path());
    // Each branch puts one kind of thing in the file's place. For "missing" none applies and the
    // directory stays empty.
    if (kind == QLatin1String("file")) {
        QVERIFY(putFile(file.path(), bytes));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(putFile(dirPath(QStringLiteral("target")), bytes));
        // The link carries the notes file's name and the bytes are in another file, so read() has
        // to follow it.
        QVERIFY(QFile::link(dirPath(QStringLiteral("target")), file.path()));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dirPath(QStringLiteral("nowhere")), file.path()));
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(file.path()));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    } else if (kind == QLatin1String("huge")) {
        // 30 GB that take no room on the disk: reading must not try to hold them.
        QVERIFY(putFile(file.path(), "[]"));
        QVERIFY(::truncate(path.constData(), qint64(30) * 1024 * 1024 * 1024) == 0);
    } else if (kind == QLatin1String("unreadable")) {
        if (isRoot())
            QSKIP("permissions do not bind root");
        QVERIFY(putFile(file.path(), "[]"));
        // Mode 0200 lets the owner write but not read. Root reads regardless, hence the skip
        // above.
        QVERIFY(::chmod(path.constData(), 0200) == 0);
    }

    const NotesFileContents read = file.read();
    QCOMPARE(read.status, status);
    QCOMPARE(QByteArray::fromStdString(read.bytes), bytes);
    // A reason comes with Unreadable, and not with a missing file or one that was read.
    QCOMPARE(read.reason.isEmpty(), status != NotesFileContents::Status::Unreadable);
    QCOMPARE(messages_, QStringList());
}

void TestNotesFile::otherProgramsVersionIsKept_data()
{
    QTest::addColumn<QString>("change"); // what another program does after Pemblet read the file
    QTest::addColumn<bool>("kept");
    QTest::newRow("replaced, as a sync tool does") << QStringLiteral("replaced") << true;
    QTest::newRow("changed in place") << QStringLiteral("in place") << true;
    QTest::newRow("made where there was none") << QStringLiteral("made") << true;
    QTest::newRow("replaced behind the user's own link") << QStringLiteral("behind link") << true;
    QTest::newRow("removed: nothing to keep") << QStringLiteral("removed") << false;
    QTest::newRow("nothing: Pemblet's own writes alone") << QStringLiteral("nothing") << false;
}

void TestNotesFile::otherProgramsVersionIsKept()
{
    QFETCH(QString, change);
    QFETCH(bool, kept);
    // This time gives the ending 20261219-101500 in the name of the copy.
    const QDateTime now(QDate(2026, 12, 19), QTime(10, 15, 0));
    NotesFile file(tmp_->path(), sink(), clockAt(now));
    const QString target = dirPath(QStringLiteral("synced/notes.json"));
    // The file the other program acts on: behind a link it is the target, for the link itself is
    // left alone.
    const QString changed = change == QStringLiteral("behind link") ? target : file.path();
    if (change == QStringLiteral("behind link")) {
        QVERIFY(QDir().mkpath(dirPath(QStringLiteral("synced"))));
        QVERIFY(putFile(target, "[1]"));
        QVERIFY(QFile::link(target, file.path()));
    } else if (change != QStringLiteral("made")) {
        QVERIFY(putFile(file.path(), "[1]"));
    }
    // read() takes note of what is there, which may be nothing: in the row "made" it finds no
    // file, and write() then makes the first one.
    QVERIFY(file.read().status != NotesFileContents::Status::Unreadable);
    QVERIFY(file.write("[2]").ok);

    const QByteArray theirs = "[\"from the laptop\"]";
    if (change == QStringLiteral("in place")) {
        // The file keeps its inode here, so the change has to be noticed by something else. The
        // QFile goes out of scope at the end of the branch, which writes its buffer out before the
        // next save.
        QFile other(changed);
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write(theirs);
    } else if (change == QStringLiteral("removed")) {
        QVERIFY(QFile::remove(changed));
    } else if (change != QStringLiteral("nothing")) {
        // A new file renamed over the old one: another inode.
        QVERIFY(putFile(changed + QStringLiteral(".sync"), theirs));
        QVERIFY(::rename(QFile::encodeName(changed + QStringLiteral(".sync")).constData(),
                    QFile::encodeName(changed).constData())
            == 0);
    }
    messages_.clear();
    // This save meets a version the program neither read nor wrote. It must still succeed and put
    // the new notes in place, with the other version moved aside and not lost.
    const NotesFileWrite written = file.write("[3]");
    QVERIFY(written.ok);
    QCOMPARE(contents(file.path()), QByteArray("[3]"));
    // Kept beside the file that took the other version: behind the user's link, in its folder.
    const QString copy
        = QFileInfo(changed).path() + QStringLiteral("/notes.json.conflict-20261219-101500");
    QCOMPARE(QFileInfo::exists(copy), kept);
    // The caller learns of the copy from the result as well as from the message, and gets an empty
    // name if none was made.
    QCOMPARE(written.keptCopy, kept ? copy : QString());
    if (kept) {
        QCOMPARE(contents(copy), theirs);
        QCOMPARE(messages_,
            QStringList{QStringLiteral("pemblet: warning: another program changed the notes file "
                                       "%1; its version is kept as %2")
                            .arg(file.path(), copy)});
    } else {
        QCOMPARE(messages_, QStringList());
    }
    // The swap took place at the target: the link is still a link, and the new notes are behind
    // it.
    if (change == QStringLiteral("behind link")) {
        QVERIFY(QFileInfo(file.path()).isSymLink());
        QCOMPARE(contents(target), QByteArray("[3]"));
    }
    // A second change in the same second is kept beside the first.
    if (kept) {
        // The clock has not moved, so the second copy would have the name of the first. It gets
        // "-2" instead, and the first keeps its contents.
        QVERIFY(putFile(changed + QStringLiteral(".sync"), "[4]"));
        QVERIFY(::rename(QFile::encodeName(changed + QStringLiteral(".sync")).constData(),
                    QFile::encodeName(changed).constData())
            == 0);
        QVERIFY(file.write("[5]").ok);
        QCOMPARE(contents(copy + QStringLiteral("-2")), QByteArray("[4]"));
        QCOMPARE(contents(copy), theirs);
    }
}

// A sync tool in a loop makes a copy at every save: past twenty, standard error says how many
// once for each burst of them (copies less than a minute apart), not once for each.
void TestNotesFile::manyCopiesAreToldOncePerBurst()
{
    QDateTime now(QDate(2026, 12, 19), QTime(10, 15, 0));
    // The clock refers to now, so the test moves the time by changing that variable.
    NotesFile file(tmp_->path(), sink(), [&now] { return now; });
    QCOMPARE(file.read().status, NotesFileContents::Status::Missing);
    // Puts a file with the number n in place of the notes by rename, as a new inode. A QVERIFY
    // that fails in here returns from the lambda alone, but the test is marked as failed all the
    // same.
    const auto anotherVersion = [&](int n) {
        QVERIFY(putFile(file.path() + QStringLiteral(".sync"), QByteArray::number(n)));
        QVERIFY(::rename(QFile::encodeName(file.path() + QStringLiteral(".sync")).constData(),
                    QFile::encodeName(file.path()).constData())
            == 0);
    };
    const QString burst
        = QStringLiteral("pemblet: warning: another program keeps changing the notes file %1: "
                         "%2 of its versions are kept beside it so far, the newest as %3; while "
                         "this goes on, no more is said of each");
    // Five rounds more than are told one by one: the first of them brings the summary, the other
    // four must add nothing.
    for (int n = 1; n <= keptCopiesToldOneByOne + 5; ++n) {
        anotherVersion(n);
        // One second between saves gives each copy a name of its own and stays well under the
        // minute that ends a burst.
        now = now.addSecs(1);
        const NotesFileWrite written = file.write("[\"mine\"]");
        QVERIFY(written.ok);
        QCOMPARE(written.keptCopies, n);
        QCOMPARE(contents(written.keptCopy), QByteArray::number(n));
        if (n == keptCopiesToldOneByOne + 1)
            QCOMPARE(
                messages_.last(), burst.arg(file.path(), QString::number(n), written.keptCopy));
    }
    // One message for each copy up to the limit and one for the burst; the rounds after that were
    // silent.
    QCOMPARE(messages_.size(), keptCopiesToldOneByOne + 1);
    // After a quiet minute, the next burst is told once more.
    now = now.addSecs(61);
    // 61 seconds were added, just over the minute, so this copy opens a new burst.
    anotherVersion(100);
    const NotesFileWrite written = file.write("[\"mine\"]");
    // The count runs on through both bursts: the limit plus five from the loop, plus this one. The
    // new burst does not start again with single messages.
    QCOMPARE(written.keptCopies, keptCopiesToldOneByOne + 6);
    QCOMPARE(messages_.size(), keptCopiesToldOneByOne + 2);
    QCOMPARE(messages_.last(),
        burst.arg(file.path(), QString::number(keptCopiesToldOneByOne + 6), written.keptCopy));
    // None is ever removed.
    QCOMPARE(QDir(tmp_->path()).entryList({QStringLiteral("notes.json.conflict-*")}).size(),
        keptCopiesToldOneByOne + 6);
}

void TestNotesFile::tellsWhatWasKeptUnread_data()
{
    QTest::addColumn<QString>("kind"); // what another program puts in the file's place
    QTest::addColumn<QString>("told"); // with {file} and {copy}
    QTest::newRow("a named pipe") << "fifo"
                                  << "pemblet: warning: another program put a named pipe in the "
                                     "place of the notes file {file}; it is kept, unopened, as "
                                     "{copy}";
    QTest::newRow("a directory") << "directory"
                                 << "pemblet: warning: another program put a directory in the "
                                    "place of the notes file {file}; it is kept, unopened, as "
                                    "{copy}";
    QTest::newRow("a file over the limit")
        << "huge"
        << "pemblet: warning: another program put a file larger than 256 MB in the place of the "
           "notes file {file}; it is kept, unread, as {copy}";
}

// What is not a notes file is kept as it is, never opened for reading, and the save goes on.
void TestNotesFile::tellsWhatWasKeptUnread()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    const QDateTime now(QDate(2026, 12, 19), QTime(10, 15, 0));
    // Each save is stopped between its write and its swap, where the other program acts.
    bool meddled = false;
    const QString path = dirPath(QStringLiteral("notes.json"));
    // The last argument is called at the steps of a save. It refers to meddled, path and kind,
    // which are declared earlier and so outlive the file. At Synced the new bytes are in the
    // temporary file and the old notes still hold the name.
    NotesFile file(tmp_->path(), sink(), clockAt(now), QStringLiteral("notes.json"),
        [&](AtomicFile::Step step) {
            if (step != AtomicFile::Step::Synced || meddled)
                return;
            // Set before anything is changed, so that the other program acts once however often
            // the step is reached.
            meddled = true;
            QFile::remove(path);
            const QByteArray name = QFile::encodeName(path);
            if (kind == QLatin1String("fifo"))
                ::mkfifo(name.constData(), 0600);
            else if (kind == QLatin1String("directory"))
                QDir().mkdir(path);
            else if (putFile(path, "[]"))
                ::truncate(name.constData(), largestNotesFile + 1);
        });
    QVERIFY(putFile(path, "[1]"));
    QCOMPARE(file.read().status, NotesFileContents::Status::Read);
    const NotesFileWrite written = file.write("[2]");
    // Had the hook not run, the save would have met its own file and the checks below would say
    // nothing about the case.
    QVERIFY(meddled);
    QVERIFY2(written.ok, qPrintable(written.reason));
    const QString copy = dirPath(QStringLiteral("notes.json.conflict-20261219-101500"));
    // The strange object was moved aside under the usual name of a conflict, and the save was not
    // held up by it.
    QCOMPARE(written.keptCopy, copy);
    QCOMPARE(contents(path), QByteArray("[2]"));
    // The message names what was found, and it is the only one: no second line reports it as an
    // ordinary change.
    QCOMPARE(messages_,
        QStringList{
            told.replace(QStringLiteral("{file}"), path).replace(QStringLiteral("{copy}"), copy)});
}

void TestNotesFile::writesThroughTheUsersLink_data()
{
    QTest::addColumn<QStringList>(
        "links"); // each "NAME>TARGET", made in order, the first the notes file
    QTest::addColumn<QString>("target"); // the file that must take the notes
    // The "@" is replaced by the path of the temporary directory, which gives an absolute target;
    // other targets are relative to the directory that holds the link.
    QTest::newRow("absolute") << QStringList{"notes/notes.json>@/sync/notes.json"}
                              << "sync/notes.json";
    QTest::newRow("relative") << QStringList{"notes/notes.json>../sync/notes.json"}
                              << "sync/notes.json";
    // Both links must be followed, each from its own directory, and both must stay.
    QTest::newRow("a chain of two")
        << QStringList{"notes/notes.json>../hop/notes.json", "hop/notes.json>../sync/notes.json"}
        << "sync/notes.json";
    // At the start this link leads nowhere, so read() finds no file and the save makes the target.
    QTest::newRow("to a file not made yet")
        << QStringList{"notes/notes.json>../sync/new.json"} << "sync/new.json";
}

// The user's own link, there before Pemblet read the file: the notes go to the file it leads to,
// the temporary file beside that one, and the links stay.
void TestNotesFile::writesThroughTheUsersLink()
{
    QFETCH(QStringList, links);
    QFETCH(QString, target);
    for (const char *dir : {"notes", "sync", "hop"})
        QVERIFY(QDir().mkpath(dirPath(QString::fromLatin1(dir))));
    QVERIFY(putFile(dirPath(QStringLiteral("sync/notes.json")), "[1]"));
    for (const QString &link : std::as_const(links)) {
        // The part before ">" is the link's name, the part after it the target.
        const QString name = link.section(QLatin1Char('>'), 0, 0);
        QString to = link.section(QLatin1Char('>'), 1);
        if (to.startsWith(QLatin1Char('@')))
            to = tmp_->path() + to.mid(1);
        // symlink() stores the target as it is written, so a relative one stays relative and is
        // resolved from where the link is.
        QVERIFY(::symlink(
                    QFile::encodeName(to).constData(), QFile::encodeName(dirPath(name)).constData())
            == 0);
    }
    NotesFile file(dirPath(QStringLiteral("notes")), sink());
    QVERIFY(file.read().status != NotesFileContents::Status::Unreadable);
    const NotesFileWrite written = file.write("[2]");
    QVERIFY2(written.ok, qPrintable(written.reason));
    // The link is the one seen by read(), so following it is no conflict and nothing is set aside.
    QCOMPARE(written.keptCopy, QString());
    QCOMPARE(contents(dirPath(target)), QByteArray("[2]"));
    QCOMPARE(modeOf(dirPath(target)), 0600);
    QVERIFY(QFileInfo(file.path()).isSymLink());
    // The notes' own directory holds just the link: neither the file nor anything temporary was
    // left there.
    QCOMPARE(entries(dirPath(QStringLiteral("notes"))), QStringList{"notes.json"});
    QCOMPARE(messages_, QStringList());
}

void TestNotesFile::newLinkIsNotFollowed_data()
{
    QTest::addColumn<QString>("before"); // what was in the notes file's place when it was read
    QTest::newRow("a file, replaced by a link") << QStringLiteral("file");
    QTest::newRow("nothing, then a link") << QStringLiteral("nothing");
    QTest::newRow("the user's link, replaced by another") << QStringLiteral("link");
    QTest::newRow("the user's link, replaced by a dangling one") << QStringLiteral("dangling");
}

// A link that appeared after read() could point the notes at any file of the user's. The save must
// replace the link itself and leave alone whatever it leads to.
void TestNotesFile::newLinkIsNotFollowed()
{
    QFETCH(QString, before);
    const QDateTime now(QDate(2026, 12, 19), QTime(10, 15, 0));
    const QString notesDir = dirPath(QStringLiteral("notes"));
    QVERIFY(QDir().mkpath(notesDir));
    NotesFile file(notesDir, sink(), clockAt(now));
    // A file of the user's elsewhere, which the notes must never overwrite.
    const QString thesis = dirPath(QStringLiteral("thesis.txt"));
    QVERIFY(putFile(thesis, "chapter one"));
    const QString synced = dirPath(QStringLiteral("synced.json"));
    if (before == QStringLiteral("file"))
        QVERIFY(putFile(file.path(), "[1]"));
    // Both rows begin with a link that read() has seen and that leads to synced.json; they differ
    // in where the new link points.
    if (before == QStringLiteral("link") || before == QStringLiteral("dangling")) {
        QVERIFY(putFile(synced, "[1]"));
        QVERIFY(QFile::link(synced, file.path()));
    }
    QVERIFY(file.read().status != NotesFileContents::Status::Unreadable);

    // For the dangling row the target does not exist, and writing through the link would create
    // it.
    const QString pointedAt
        = before == QStringLiteral("dangling") ? dirPath(QStringLiteral("gone")) : thesis;
    // The old file or link goes and another link takes its name; in the row "nothing" there is
    // nothing to remove.
    QFile::remove(file.path());
    QVERIFY(QFile::link(pointedAt, file.path()));
    messages_.clear();
    const NotesFileWrite written = file.write("[2]");

    QVERIFY2(written.ok, qPrintable(written.reason));
    QCOMPARE(contents(thesis), QByteArray("chapter one"));
    // Checked in all rows, though only the dangling link points there: the save must not have made
    // the file.
    QVERIFY(!QFileInfo::exists(dirPath(QStringLiteral("gone"))));
    QVERIFY(!QFileInfo(file.path()).isSymLink());
    QCOMPARE(contents(file.path()), QByteArray("[2]"));
    // The link is kept as it was, for the user to look at.
    const QString kept = notesDir + QStringLiteral("/notes.json.conflict-20261219-101500");
    QCOMPARE(written.keptCopy, kept);
    // The copy is still a link with the same target, and not a copy of the file behind it.
    QCOMPARE(QFileInfo(kept).symLinkTarget(), pointedAt);
    QCOMPARE(messages_,
        QStringList{QStringLiteral("pemblet: warning: the notes file %1 was replaced by a link "
                                   "to %2, which is not followed; the link is kept as %3")
                        .arg(file.path(), pointedAt, kept)});
    // The target of the first link is not written to either; it holds what it held at read().
    if (before == QStringLiteral("link"))
        QCOMPARE(contents(synced), QByteArray("[1]"));
    // The plain file is Pemblet's own from now on: the next save says nothing.
    messages_.clear();
    // After the swap the program knows the new file as its own, so no copy and no message follow
    // from this save.
    QVERIFY(file.write("[3]").ok);
    QCOMPARE(contents(file.path()), QByteArray("[3]"));
    QCOMPARE(messages_, QStringList());
}

// What counts is a write bit for the group or for others. Reading by others is let pass, and the
// sticky bit does not make up for a directory open to all.
void TestNotesFile::refusesDirectoryOthersCanWrite_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("refused");
    QTest::newRow("0700") << 0700 << false;
    QTest::newRow("0755, others may read") << 0755 << false;
    // The check looks at who else may write, not at whether the owner can.
    QTest::newRow("0500, read-only") << 0500 << false;
    QTest::newRow("0777") << 0777 << true;
    QTest::newRow("1777, sticky as /tmp") << 01777 << true;
    QTest::newRow("0770, a shared group") << 0770 << true;
    QTest::newRow("0702, others alone") << 0702 << true;
    QTest::newRow("2770, set-group-id") << 02770 << true;
}

void TestNotesFile::refusesDirectoryOthersCanWrite()
{
    QFETCH(int, mode);
    QFETCH(bool, refused);
    const QString dir = dirPath(QStringLiteral("notes"));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(::chmod(QFile::encodeName(dir).constData(), static_cast<mode_t>(mode)) == 0);
    // cleanup() gives the directory 0700 again, whatever the row made of it.
    modesToRestore_ << dir;
    NotesFile file(dir, sink());

    const QString problem = file.directoryProblem();
    QCOMPARE(!problem.isEmpty(), refused);
    if (!refused)
        return;
    // The mode is printed in base 8 with at least four digits, filled up with zeros: 0702 gives
    // "0702" and 01777 gives "1777".
    QCOMPARE(problem,
        QStringLiteral("others can write to it (mode %1; chmod go-w makes it yours alone)")
            .arg(mode, 4, 8, QLatin1Char('0')));
    QVERIFY(!file.ensureDirectory());
    const NotesFileWrite written = file.write("[]");
    QVERIFY(!written.ok);
    // write() asks about the directory by itself, so a caller that passes over ensureDirectory()
    // is refused all the same, with the same problem in its reason.
    QCOMPARE(written.reason, QStringLiteral("the notes directory is refused: ") + problem);
    // The refusal comes before anything is made, so not even a temporary file is in the directory.
    QCOMPARE(entries(dir), QStringList());
    QCOMPARE(messages_,
        QStringList{QStringLiteral("pemblet: cannot save notes to %1: %2")
                        .arg(file.path(), written.reason)});
    // Made the user's alone again, it takes the notes.
    QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0700) == 0);
    // The same NotesFile takes the notes now: the directory is looked at anew for each save and an
    // earlier refusal is not remembered.
    QVERIFY(file.write("[]").ok);
    QCOMPARE(contents(file.path()), QByteArray("[]"));
}

void TestNotesFile::refusesDirectoryOfAnotherUser_data()
{
    QTest::addColumn<QString>("owned"); // made and given to another user, under the temporary dir
    QTest::addColumn<QString>("directory"); // the notes directory
    QTest::addColumn<QString>("problem"); // with {owned}, {owner} and {me} for the names
    QTest::newRow("the notes directory") << "alice/notes"
                                         << "alice/notes"
                                         << "it belongs to {owner}, not to {me}";
    // Neither of the two lower directories exists, so the owner of the nearest one that does is
    // what decides.
    QTest::newRow("to be made in another's directory")
        << "alice"
        << "alice/PembletNotes/deeper"
        << "it would be made inside {owned}, which belongs to {owner}, not to {me}";
    // The other user could rename the user's own directory and put a link in its place.
    QTest::newRow("inside the user's own, in another's")
        << "alice"
        << "alice/mine/notes"
        << "it would be made inside {owned}, which belongs to {owner}, not to {me}";
}

void TestNotesFile::refusesDirectoryOfAnotherUser()
{
    QFETCH(QString, owned);
    QFETCH(QString, directory);
    QFETCH(QString, problem);
    // Only root can give a directory away; CI runs as root. Root is also the user who must not
    // take over another's directory.
    if (!isRoot())
        QSKIP("giving a directory to another user takes root");
    const uid_t other = 4242; // no such user: named by number
    QVERIFY(QDir().mkpath(dirPath(owned)));
    // Made by root before the directory above it is given away. chown() does not go down the tree,
    // so this one still belongs to root and only its parent is another's.
    if (directory == QStringLiteral("alice/mine/notes"))
        QVERIFY(QDir().mkpath(dirPath(QStringLiteral("alice/mine"))));
    QVERIFY(::chown(QFile::encodeName(dirPath(owned)).constData(), other, other) == 0);
    NotesFile file(dirPath(directory), sink());

    // The row's text has markers for names known only at run time. The user has no name, so the
    // message falls back to "user 4242"; the test goes on as root alone, hence the fixed "root".
    const QString expected = QString(problem)
                                 .replace(QStringLiteral("{owned}"), dirPath(owned))
                                 .replace(QStringLiteral("{owner}"), QStringLiteral("user 4242"))
                                 .replace(QStringLiteral("{me}"), QStringLiteral("root"));
    QCOMPARE(file.directoryProblem(), expected);
    QCOMPARE(file.ensureDirectory(), problem.isEmpty());
    if (!problem.isEmpty()) {
        QVERIFY(!file.write("[]").ok);
        QVERIFY(!QFileInfo::exists(file.path()));
        // Only the directory made at the start may exist. In the other rows the notes directory
        // was still to be made, and the refusal must come before that.
        QCOMPARE(QFileInfo::exists(dirPath(directory)), owned == directory);
    }
}

void TestNotesFile::noDescriptorLeftSaysNothingOfTheFile()
{
    NotesFile file(tmp_->path(), sink());
    QVERIFY(putFile(file.path(), "[]"));
    // Every descriptor up to the limit in use, as in a process that inherited too many.
    const int lowestFree = ::dup(0);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    rlimit saved = {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
    rlimit tight = saved;
    // A process may open descriptors below this limit. If 0 to 6 are in use, dup() gave 7, and
    // with a limit of 7 there is no number left for open() to return.
    tight.rlim_cur = rlim_t(lowestFree);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
    const NotesFileContents read = file.read();
    // The limit is lifted before anything is compared, because a failed check returns at once and
    // would leave the process without descriptors.
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);
    // Unavailable and not Unreadable: the file may be in good order, so nothing should be done to
    // it.
    QCOMPARE(read.status, NotesFileContents::Status::Unavailable);
    QVERIFY(!read.reason.isEmpty());
    QCOMPARE(contents(file.path()), QByteArray("[]"));

    // The store, reading it before the start goes on, gives the line to end the start with, and
    // from then on writes nothing over the file it could not read.
    const QByteArray good = R"([{"id":"A","text":"keep","frame":"{{1, 1}, {240, 220}}"}])";
    QVERIFY(putFile(file.path(), good));
    NotesStore store(NotesFile(tmp_->path(), sink()));
    QVERIFY(!store.path().isEmpty());
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
    const std::optional<std::string> problem = store.preload();
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);
    // The line has to name the file, since it is what the start is ended with.
    QVERIFY(problem && problem->find(file.path().toStdString()) != std::string::npos);
    QCOMPARE(store.load(), std::vector<SavedNote>{});
    // An empty snapshot is the dangerous case: written out, it would replace the note that could
    // not be read.
    store.save(std::make_shared<const NotesSnapshot>());
    store.finishWriting();
    QCOMPARE(contents(file.path()), good);
    // No file beside the notes either: the good file was neither set aside nor copied.
    QVERIFY(QDir(tmp_->path()).entryList({QStringLiteral("notes.json.*")}).isEmpty());
}

void TestNotesFile::decodedAheadAsAtLoad_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no file
    QTest::addColumn<bool>("ahead");
    QTest::addColumn<int>("notes");
    QTest::addColumn<bool>("setAside");

    // The second text has 100,000 bytes, which a string keeps on the heap, in contrast to the few
    // bytes of the next row.
    const QByteArray two
        = QByteArray::fromStdString(encodeNotes({{"A", "one", "{{1, 1}, {240, 220}}"},
            {"B", std::string(100000, 'b'), "{{9, 9}, {240, 220}}"}}));
    // Each case runs twice, once with decodeAhead() and once without, and has to end the same way.
    for (const bool ahead : {true, false}) {
        const char *when = ahead ? "decoded ahead" : "decoded at load";
        QTest::addRow("%s: two notes", when) << two << ahead << 2 << false;
        // A few bytes, which a string holds within itself: moved, they are copied.
        QTest::addRow("%s: an empty list", when) << QByteArray("[]") << ahead << 0 << false;
        // These bytes were read without trouble and fail only when decoded, so it is load() that
        // must set the file aside.
        QTest::addRow("%s: not the notes' JSON", when) << QByteArray("[{]") << ahead << 0 << true;
        QTest::addRow("%s: no file", when) << QByteArray() << ahead << 0 << false;
    }
}

// The notes decoded while the start goes on are those load() would have decoded, and a file
// that does not decode is set aside all the same.
void TestNotesFile::decodedAheadAsAtLoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ahead);
    QFETCH(int, notes);
    QFETCH(bool, setAside);
    const QString path = dirPath(QStringLiteral("notes.json"));
    if (!bytes.isEmpty())
        QVERIFY(putFile(path, bytes));

    NotesStore store(NotesFile(tmp_->path(), sink()));
    // preload() returns a line only if the start must end. It reads the bytes, which decodeAhead()
    // or load() then decodes, so it comes first; a missing file is no problem.
    QVERIFY(!store.preload());
    if (ahead)
        store.decodeAhead();
    const std::vector<SavedNote> loaded = store.load();
    QCOMPARE(int(loaded.size()), notes);
    if (notes > 0)
        QCOMPARE(loaded, *decodeNotes(bytes.toStdString()));
    // Asked only after load(), whichever way the notes were decoded.
    QCOMPARE(!store.setAsideCopy().isEmpty(), setAside);
    // The file stays under its name unless it was set aside, and none is made where there was
    // none.
    QCOMPARE(QFileInfo::exists(path), !bytes.isEmpty() && !setAside);
}

// A row names the file, the error number, whether open or read fails, how many times it does, and
// whether the start gets through.
void TestNotesFile::passingFaultAtStartIsTriedAgain_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("opening");
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("starts");

    const QString notes = QStringLiteral("notes.json");
    const QString closed = QString::fromLatin1(closedNotesFileName);
    // Far more failures than there are tries, so the fault is still there when the store gives up.
    constexpr int always = 100;
    QTest::newRow("notes.json: opening times out once") << notes << ETIMEDOUT << true << 1 << true;
    QTest::newRow("notes.json: reading goes stale twice") << notes << ESTALE << false << 2 << true;
    // Three failures in a row still have to be ridden out.
    QTest::newRow("notes.json: reading loses its server three times")
        << notes << ENOTCONN << false << 3 << true;
    QTest::newRow("notes.json: opening keeps timing out")
        << notes << ETIMEDOUT << true << always << false;
    QTest::newRow("notes.json: reading keeps failing with EIO")
        << notes << EIO << false << always << false;
    QTest::newRow("closed notes: opening times out once")
        << closed << ETIMEDOUT << true << 1 << true;
    QTest::newRow("closed notes: reading keeps losing its server")
        << closed << ENOTCONN << false << always << false;
    QTest::newRow("closed notes: opening keeps going stale")
        << closed << ESTALE << true << always << false;
}

// A fault of the moment at a start (a network share that times out, goes stale or loses its
// server) is tried again a few times; when it lasts, the start ends saying so, and either file is
// left as it is: neither is set aside, and none of their notes is lost.
void TestNotesFile::passingFaultAtStartIsTriedAgain()
{
    QFETCH(QString, file);
    QFETCH(int, error);
    QFETCH(bool, opening);
    QFETCH(int, times);
    QFETCH(bool, starts);

    const std::vector<SavedNote> notes{{"A", "keep", "{{1, 1}, {240, 220}}"}};
    const std::vector<ClosedNote> closed{{{"B", "closed", "{{9, 9}, {240, 220}}"}, 1000}};
    const QByteArray notesBytes = QByteArray::fromStdString(encodeNotes(notes));
    const QByteArray closedBytes = QByteArray::fromStdString(encodeClosedNotes(closed));
    const QString notesPath = dirPath(QStringLiteral("notes.json"));
    const QString closedPath = dirPath(QString::fromLatin1(closedNotesFileName));
    QVERIFY(putFile(notesPath, notesBytes));
    QVERIFY(putFile(closedPath, closedBytes));

    NotesStore store(NotesFile(tmp_->path(), sink()));
    QVERIFY(!store.path().isEmpty());
    // The count goes to opening or to reading, the other one gets zero, so a row tests one kind of
    // failure at a time.
    failReads(file.toStdString(), error, opening ? times : 0, opening ? 0 : times);
    const std::optional<std::string> problem = store.preload();
    // Read before the next line clears the counters. Failures left over mean that the store gave
    // up while the fault lasted; none left means it tried until they were used up.
    const bool failedStill = opensToFail > 0 || readsToFail > 0;
    failReads({}, 0, 0, 0);
    QCOMPARE(failedStill, !starts);
    if (starts) {
        QVERIFY2(!problem, problem ? problem->c_str() : "");
        // Both files are read by the one preload(), so a fault in either must not cost the notes
        // of the other.
        QCOMPARE(store.load(), notes);
        QCOMPARE(store.loadClosed(), closed);
    } else {
        QVERIFY(problem);
        const QString said = QString::fromStdString(*problem);
        // The user is told which of the two files failed and the system's own words for it.
        QVERIFY2(said.contains(dirPath(file)), qPrintable(said));
        QVERIFY2(said.contains(QString::fromLocal8Bit(std::strerror(error))), qPrintable(said));
    }
    QCOMPARE(contents(notesPath), notesBytes);
    QCOMPARE(contents(closedPath), closedBytes);
    // The list is put in parentheses because the macro would take the comma between its braces for
    // the end of an argument.
    QCOMPARE(entries(tmp_->path()),
        (QStringList{QString::fromLatin1(closedNotesFileName), QStringLiteral("notes.json")}));
}

// A save whose bytes do not fit in the memory left fails as a save to a full disk does, on the
// writer's thread: told once, the file as it was, and done once there is memory again.
void TestNotesFile::saveWithoutMemoryFails()
{
    if (!addressSpaceLimitsWork)
        QSKIP("AddressSanitizer maps memory of its own beyond any limit");
    NotesStore store(NotesFile(tmp_->path(), sink()));
    std::vector<NotesFileWrite> outcomes;
    // Collects the result of each save. The saves run on the writer's thread, so the test calls
    // finishWriting() before it looks at outcomes or messages_.
    store.setWritten([&outcomes](const NotesFileWrite &written, NotesWriter::Ticket) {
        outcomes.push_back(written);
    });
    // Wraps one text as a snapshot of one note; the text is moved in, so a large one is not copied
    // here.
    const auto snapshotOf = [](std::string text) {
        return std::make_shared<const NotesSnapshot>(
            NotesSnapshot{std::make_shared<const SavedNote>(
                SavedNote{"A", std::move(text), "{{1, 1}, {240, 220}}"})});
    };
    // The first save starts the writer's thread, while there is memory for its stack.
    store.save(snapshotOf("small"));
    store.finishWriting();
    const QByteArray small = contents(store.path());
    QVERIFY(small.contains("small"));

    // Its bytes take as much again as the note, and more on the way.
    const SharedSnapshot large = snapshotOf(std::string(std::size_t(64) << 20, 'x'));
    // The 64 MB text already exists when the limit is set, so the shortage strikes in the save and
    // not in the test's own allocation.
    AddressSpaceLimit limit(std::uint64_t(16) << 20);
    QVERIFY(limit.ok());
    store.save(large);
    store.finishWriting();
    // Lifted before the checks, which need memory for their strings as well.
    limit.lift();
    QCOMPARE(outcomes.size(), std::size_t(2));
    // The second outcome belongs to the large save. Running out of memory must come back as a
    // failed save and must not end the thread.
    QVERIFY(!outcomes.back().ok);
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOMEM));
    QCOMPARE(outcomes.back().reason, reason);
    // The older notes are still whole, and the next check shows that no half-written file lies
    // beside them.
    QCOMPARE(contents(store.path()), small);
    QCOMPARE(entries(tmp_->path()), QStringList{"notes.json"});
    QCOMPARE(messages_,
        QStringList{
            QStringLiteral("pemblet: cannot save notes to %1: %2").arg(store.path(), reason)});

    // The same snapshot is saved again by the same thread. Each "x" takes one byte in JSON, so the
    // file must be the first one without the 5 letters of "small" and with 67,108,864 bytes in
    // their place.
    store.save(large);
    store.finishWriting();
    QVERIFY(outcomes.back().ok);
    // The same record but for its text.
    QCOMPARE(
        QFileInfo(store.path()).size(), small.size() - qsizetype(sizeof "small" - 1) + (64 << 20));
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(messages_.back(),
        QStringLiteral("pemblet: saving notes to %1 works again").arg(store.path()));
}

void TestNotesFile::setsAside_data()
{
    QTest::addColumn<bool>("directory"); // notes.json is a directory rather than a file
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QString>("expected");

    const QString base = QStringLiteral("notes.json.unreadable-20261219-101500");
    QTest::newRow("file") << false << QStringList{} << base;
    // The first copy of a second has no number; the next ones take the first free one, starting at
    // "-2".
    QTest::newRow("file, one earlier") << false << QStringList{base} << base + "-2";
    QTest::newRow("file, two earlier") << false << QStringList{base, base + "-2"} << base + "-3";
    // A copy from one second earlier has another name, so no number is needed.
    QTest::newRow("file, earlier of another second")
        << false << QStringList{"notes.json.unreadable-20261219-101459"} << base;
    QTest::newRow("directory") << true << QStringList{} << base;
    QTest::newRow("directory, two earlier")
        << true << QStringList{base, base + "-2"} << base + "-3";
}

void TestNotesFile::setsAside()
{
    QFETCH(bool, directory);
    QFETCH(QStringList, earlier);
    QFETCH(QString, expected);

    const QDateTime now(QDate(2026, 12, 19), QTime(10, 15, 0));
    NotesFile file(tmp_->path(), sink(), clockAt(now));
    const QByteArray unreadable("[{\"id\":\"A1\",\"text\":\"Mi\xFFlk\"");
    if (directory) {
        QVERIFY(QDir().mkdir(file.path()));
        // A file inside shows later that the directory was moved whole, contents included.
        QVERIFY(putFile(file.path() + QStringLiteral("/inside"), unreadable));
    } else {
        QVERIFY(putFile(file.path(), unreadable));
    }
    // Each earlier copy holds its own name as text, so one that was overwritten would be found out
    // at the end.
    for (const QString &name : std::as_const(earlier))
        QVERIFY(putFile(dirPath(name), name.toUtf8()));

    const QString setAside = file.setAside();
    QCOMPARE(setAside, dirPath(expected));
    QCOMPARE(messages_,
        QStringList{QStringLiteral("pemblet: warning: the notes file %1 could not be "
                                   "read; it was kept as %2")
                        .arg(file.path(), setAside)});
    // Moving the file aside worked, so its name is free and saves may go on. Protection is for the
    // case where it did not.
    QVERIFY(!file.isProtected());
    QVERIFY(!QFileInfo::exists(file.path()));
    if (directory)
        QCOMPARE(contents(setAside + QStringLiteral("/inside")), unreadable);
    else
        QCOMPARE(contents(setAside), unreadable);
    for (const QString &name : std::as_const(earlier))
        QCOMPARE(contents(dirPath(name)), name.toUtf8());

    // A new notes file can be written at once, and this adds no further message.
    QVERIFY(file.write("[]").ok);
    QCOMPARE(contents(file.path()), QByteArray("[]"));
    QCOMPARE(messages_.size(), 1);
}

// Where there is no file, setting aside does nothing: an empty name, no message, and later saves
// are not held back.
void TestNotesFile::setAsideWithoutFile()
{
    NotesFile file(tmp_->path(), sink());
    QCOMPARE(file.setAside(), QString());
    QVERIFY(!file.isProtected());
    QCOMPARE(messages_, QStringList());
    QVERIFY(file.write("[]").ok);
    QCOMPARE(entries(tmp_->path()), QStringList{"notes.json"});
}

void TestNotesFile::removesStaleTemporaryFiles()
{
    const QDateTime now(QDate(2026, 12, 19), QTime(10, 15, 0));
    NotesFile file(tmp_->path(), sink(), clockAt(now));
    QVERIFY(file.write("[]").ok);
    // Puts a file in the directory with mode 0600.
    const auto put = [this](const std::string &name, const QByteArray &bytes) {
        const QString path = dirPath(QString::fromStdString(name));
        QVERIFY(putFile(path, bytes));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    };
    // What saves cut short leave: temporary files, and an old version one had swapped out.
    put(AtomicFile::writingName("notes.json", "Zq81xTab12CD"), R"([{"id":"A1","te)");
    put(AtomicFile::writingName("notes.json", "ab12CDZq81xT"), "[");
    // Tags computed from contents. The name of a finished temporary file carries the tag of the
    // version to be replaced and of the one replacing it, so that what is found inside can be told
    // apart later.
    const std::string was = AtomicFile::tagOf("[1]");
    const std::string becomes = AtomicFile::tagOf("[2]");
    // These bytes match neither tag, so they came from another program and must be kept. The next
    // file holds what the notes file holds now, and the one after it the version named as
    // replaced; both may go.
    put(AtomicFile::writtenName("notes.json", "Ke3pT0vB9xWq", was, becomes), "[\"another\"]");
    put(AtomicFile::writtenName("notes.json", "Ke3pT0vB9xWr", was, becomes), "[]");
    put(AtomicFile::writtenName("notes.json", "Ke3pT0vB9xWs", was, becomes), "[1]");
    // The user's own copies, with the names a person gives them, stay.
    const QStringList own
        = {QStringLiteral("notes.json.Zq81xT"), QStringLiteral("notes.json.backup"),
            QStringLiteral("notes.json.old123"), QStringLiteral("notes.json.2024q1"),
            QStringLiteral("notes.json.unreadable-20261219-101500")};
    for (const QString &name : own)
        put(name.toStdString(), R"([{"id":"A1","te)");
    QCOMPARE(file.read().status, NotesFileContents::Status::Read);
    messages_.clear();

    // Of the five files put there, two with cut bytes and two finished ones are removed. The fifth
    // is renamed as a conflict and not counted.
    QCOMPARE(file.clearLeftovers(), 4);
    const QString kept = dirPath(QStringLiteral("notes.json.conflict-20261219-101500"));
    QStringList expected = own;
    expected << QStringLiteral("notes.json") << QFileInfo(kept).fileName();
    // The names are compared in order, so the expected ones are sorted as well.
    expected.sort();
    QCOMPARE(entries(tmp_->path()), expected);
    QCOMPARE(contents(kept), QByteArray("[\"another\"]"));
    QCOMPARE(contents(file.path()), QByteArray("[]"));
    QCOMPARE(messages_,
        QStringList{QStringLiteral("pemblet: warning: a save of the notes file %1 cut short had "
                                   "taken a version of it aside; it is kept as %2")
                        .arg(file.path(), kept)});
}

// A crash once a save's bytes were whole, before they took the file's place, leaves them beside
// the older version: the start finds them, puts them in place (the closed notes' too), says so,
// and opens the newer notes.
void TestNotesFile::startTakesTheNewerSaveACrashLeft()
{
    const std::vector<SavedNote> older{{"A", "older", "{{1, 1}, {240, 220}}"}};
    const std::vector<SavedNote> newer{{"A", "newer", "{{1, 1}, {240, 220}}"}};
    const std::vector<ClosedNote> closedOlder{{{"B", "closed", "{{9, 9}, {240, 220}}"}, 1000}};
    const std::vector<ClosedNote> closedNewer{
        {{"C", "closed last", "{{9, 9}, {240, 220}}"}, 2000}, closedOlder[0]};
    // Writes was under the file's own name and becomes beside it under the name of a finished
    // save, with the tags of both. That is the state between the last write and the swap.
    const auto leave = [this](const std::string &name, const std::string &was,
                           const std::string &becomes) {
        QVERIFY(putFile(dirPath(QString::fromStdString(name)), QByteArray::fromStdString(was)));
        const std::string left = AtomicFile::writtenName(
            name, "Ke3pT0vB9xWq", AtomicFile::tagOf(was), AtomicFile::tagOf(becomes));
        QVERIFY(putFile(dirPath(QString::fromStdString(left)), QByteArray::fromStdString(becomes)));
    };
    leave("notes.json", encodeNotes(older), encodeNotes(newer));
    leave(closedNotesFileName, encodeClosedNotes(closedOlder), encodeClosedNotes(closedNewer));

    NotesStore store(NotesFile(tmp_->path(), sink()));
    // Comes before preload(), which would otherwise read the older versions that still have the
    // names.
    store.finishCutShortSaves();
    QVERIFY(!store.preload());
    // Two leftovers are cleared, and after that the directory holds the two files alone.
    QCOMPARE(store.clearLeftovers(), 2);
    QCOMPARE(store.load(), newer);
    QCOMPARE(store.loadClosed(), closedNewer);
    QCOMPARE(entries(tmp_->path()),
        (QStringList{QString::fromLatin1(closedNotesFileName), QStringLiteral("notes.json")}));
    // One message for each of the two files, and none for the clearing.
    QCOMPARE(messages_.size(), 2);
    QVERIFY2(
        messages_[0].contains(store.path()) && messages_[0].contains(QStringLiteral("cut short")),
        qPrintable(messages_[0]));
}

void TestNotesFile::protectsWhenSetAsideFails_data()
{
    QTest::addColumn<Fault>("fault");

    QTest::newRow("read-only file system") << Fault::ReadOnlyFileSystem;
    QTest::newRow("no write permission") << Fault::NoWritePermission;
}

// If a bad file cannot be moved away, it must not be overwritten either. The file is put there
// first and the directory is closed afterwards, so that the rename fails.
void TestNotesFile::protectsWhenSetAsideFails()
{
    QFETCH(Fault, fault);

    const QString dir = dirPath(QStringLiteral("volume"));
    // Sound JSON, but an object and not a list, so it does not decode as notes.
    const QByteArray unreadable(R"({"not":"a list"})");
    if (fault == Fault::ReadOnlyFileSystem) {
        QString error;
        if (!mountTmpfs(dir, &error))
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + error));
    } else {
        if (isRoot())
            QSKIP("permissions do not bind root");
        QVERIFY(QDir().mkpath(dir));
    }
    NotesFile file(dir, sink());
    QVERIFY(putFile(file.path(), unreadable));
    if (fault == Fault::ReadOnlyFileSystem) {
        QVERIFY(remount(true));
    } else {
        // Mode 0500: the file can still be read and written, but renaming it needs write
        // permission on the directory.
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        modesToRestore_ << dir;
    }

    // No copy was made, so the name is empty, and from here on the file is protected.
    QCOMPARE(file.setAside(), QString());
    QVERIFY(file.isProtected());
    QCOMPARE(messages_.size(), 1);
    // Only the start of the line is compared; the rest depends on how the system words the
    // failure.
    QVERIFY2(messages_.first().startsWith(QStringLiteral("pemblet: warning: the notes file ")
                 + file.path() + QStringLiteral(" could not be read")),
        qPrintable(messages_.first()));

    // Even once the directory can be written again, nothing replaces the unreadable file.
    if (fault == Fault::ReadOnlyFileSystem)
        QVERIFY(remount(false));
    else
        QVERIFY(QFile::setPermissions(dir, ownerAll));
    // The protection lasts as long as this NotesFile, and the cause having gone away does not end
    // it.
    const NotesFileWrite result = file.write("[]");
    QVERIFY(!result.ok);
    QCOMPARE(contents(file.path()), unreadable);
    QCOMPARE(entries(dir), QStringList{"notes.json"});
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(messages_.last(),
        QStringLiteral("pemblet: cannot save notes to %1: %2").arg(file.path(), result.reason));
    // The second failure in a row is not reported again.
    QVERIFY(!file.write("[]").ok);
    QCOMPARE(messages_.size(), 2);
}

void TestNotesFile::writesEveryByte_data()
{
    QTest::addColumn<int>("size");

    QTest::newRow("nothing") << 0;
    QTest::newRow("one byte") << 1;
    // 4,194,311 bytes, seven more than 4 MB, so a size that no round block divides and whose last
    // piece is a short one.
    QTest::newRow("more than one write may take") << 4 * 1024 * 1024 + 7;
}

void TestNotesFile::writesEveryByte()
{
    QFETCH(int, size);

    NotesFile file(dirPath(QStringLiteral("notes")), sink());
    QVERIFY(file.ensureDirectory());
    std::string bytes;
    // The alphabet repeats every 26 bytes, which no power of two is a multiple of. A block lost,
    // doubled or out of place would therefore shift the letters and be seen.
    for (int i = 0; i < size; ++i)
        bytes += char('a' + i % 26);

    QVERIFY(file.write(bytes).ok);
    QCOMPARE(contents(file.path()), QByteArray::fromStdString(bytes));
    QCOMPARE(modeOf(file.path()), 0600);
    QCOMPARE(entries(QFileInfo(file.path()).path()), QStringList{"notes.json"});
}

// Notes larger than a start reads are not written: the save fails, saying why and what to do,
// and the file keeps what it held.
void TestNotesFile::refusesWhatAStartWouldNotRead()
{
    NotesFile file(tmp_->path(), sink());
    QVERIFY(file.write("[]").ok);
    // One byte over the limit is told as 257 MB: the size is rounded up, or the line would say
    // that 256 MB is more than 256 MB.
    const NotesFileWrite refused = file.write(std::string(std::size_t(largestNotesFile) + 1, ' '));
    QVERIFY(!refused.ok);
    QCOMPARE(refused.reason,
        QStringLiteral("the notes would take 257 MB, more than the 256 MB a start reads; remove "
                       "some of their text"));
    QCOMPARE(contents(file.path()), QByteArray("[]"));
    QCOMPARE(entries(tmp_->path()), QStringList{QStringLiteral("notes.json")});
    // The failure is reported like any other failed save, with the reason in the line.
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_.front().contains(refused.reason), qPrintable(messages_.front()));
}

void TestNotesFile::keepsOldFileWhenWriteFails_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("size"); // of the save that fails
    QTest::addColumn<QString>("reason"); // part of the reported reason, when it is known

    // A small save fails at the first write, a large one half-way through.
    QTest::newRow("disk full, small save") << Fault::DiskFull << 4000 << "No space left on device";
    // 262,144 bytes are four times the 65,536 bytes of the mounted volume, so this save could not
    // fit even without the filler.
    QTest::newRow("disk full, large save")
        << Fault::DiskFull << 256 * 1024 << "No space left on device";
    // An empty reason means that the wording is not checked, only that there is one.
    QTest::newRow("read-only file system") << Fault::ReadOnlyFileSystem << 4000 << "";
    QTest::newRow("no write permission") << Fault::NoWritePermission << 4000 << "";
    QTest::newRow("directory removed") << Fault::DirectoryRemoved << 4000 << "";
    // All written, but the disk does not take it: the old file must stay.
    QTest::newRow("sync fails") << Fault::SyncFails << 4000 << "Input/output error";
}

void TestNotesFile::keepsOldFileWhenWriteFails()
{
    QFETCH(Fault, fault);
    QFETCH(int, size);
    QFETCH(QString, reason);

    // The notes directory lies inside the volume and the filler beside it, so the list of the
    // directory's entries is not disturbed.
    const QString volume = dirPath(QStringLiteral("volume"));
    const QString dir = volume + QStringLiteral("/notes");
    const QString filler = volume + QStringLiteral("/filler");
    // Mounted before the directory is made: a mount over it afterwards would hide the first save.
    if (fault == Fault::DiskFull || fault == Fault::ReadOnlyFileSystem) {
        QString error;
        if (!mountTmpfs(volume, &error))
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + error));
    } else if (fault == Fault::NoWritePermission && isRoot()) {
        QSKIP("permissions do not bind root");
    }
    NotesFile file(dir, sink());
    QVERIFY(file.ensureDirectory());

    const QByteArray old(R"([{"id":"A1","text":"Milk","frame":"{{200, 200}, {240, 220}}"}])");
    // Where the directory is removed anyway there is no old file to compare, so the first save is
    // left out.
    if (fault != Fault::DirectoryRemoved) {
        QVERIFY(file.write(bytesOf(old)).ok);
        QCOMPARE(contents(file.path()), old);
    }
    // The fault strikes after one good save, as it would in a running program, so the failing save
    // has something to lose.
    switch (fault) {
    case Fault::DiskFull:
        QVERIFY(fillVolume(filler));
        break;
    case Fault::ReadOnlyFileSystem:
        QVERIFY(remount(true));
        break;
    case Fault::NoWritePermission:
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        modesToRestore_ << dir;
        break;
    case Fault::DirectoryRemoved:
        QVERIFY(QDir(dir).removeRecursively());
        break;
    case Fault::SyncFails:
        // Makes the sync fail after the bytes are written; the swap must wait for a sync that
        // succeeded.
        syncsFail = true;
        break;
    }

    // Plain letters, no notes: write() stores the bytes it is given and does not decode them.
    const std::string save(static_cast<std::size_t>(size), 'n');
    const NotesFileWrite failed = file.write(save);
    QVERIFY(!failed.ok);
    QVERIFY(!failed.reason.isEmpty());
    if (!reason.isEmpty())
        QVERIFY2(failed.reason.contains(reason), qPrintable(failed.reason));
    QCOMPARE(messages_,
        QStringList{QStringLiteral("pemblet: cannot save notes to %1: %2")
                        .arg(file.path(), failed.reason)});
    // With the directory gone, the save must not bring it back by itself. In the other rows the
    // old notes are unchanged and no temporary file is left.
    if (fault == Fault::DirectoryRemoved) {
        QVERIFY(!QFileInfo::exists(dir));
    } else {
        QCOMPARE(contents(file.path()), old);
        QCOMPARE(entries(dir), QStringList{"notes.json"});
    }

    // Further failures stay quiet until a save works again, which is reported once.
    QVERIFY(!file.write(save).ok);
    QCOMPARE(messages_.size(), 1);
    // Lifts what the first switch set up, each fault by its own counterpart, with the same
    // NotesFile still in use.
    switch (fault) {
    case Fault::DiskFull:
        QVERIFY(QFile::remove(filler));
        break;
    case Fault::ReadOnlyFileSystem:
        QVERIFY(remount(false));
        break;
    case Fault::NoWritePermission:
        QVERIFY(QFile::setPermissions(dir, ownerAll));
        break;
    case Fault::DirectoryRemoved:
        QVERIFY(file.ensureDirectory());
        break;
    case Fault::SyncFails:
        syncsFail = false;
        break;
    }
    // The first save to succeed after failures adds one line, which makes two with the first
    // failure. The save after it is an ordinary one and adds nothing.
    QVERIFY(file.write("[]").ok);
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(messages_.last(),
        QStringLiteral("pemblet: saving notes to %1 works again").arg(file.path()));
    QVERIFY(file.write("[1]").ok);
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(contents(file.path()), QByteArray("[1]"));
    // Several failed saves and two good ones later, the notes file is still the only entry.
    QCOMPARE(entries(dir), QStringList{"notes.json"});
}

// Makes main() with a QCoreApplication and no user interface. The moc output is included here
// because the test class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestNotesFile)
#include "tst_notesfile.moc"
