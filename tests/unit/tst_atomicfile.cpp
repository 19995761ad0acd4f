#include "failingreads.h"
#include "scratchfiles.h"
#include "storage/atomicfile.h"
#include "storage/helddirectory.h"
#include "storage/versiondigest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the file system under test refuses, as FUSE file systems, NFS and FAT do.
std::atomic<bool> exchangeRefused{false};
std::atomic<bool> linksRefused{false};
// How many removals of a save's whole temporary file fail next, as on a disk with errors.
std::atomic<int> removalsToFail{0};
constexpr std::string_view writtenStart = ".notes.json.pemblet-written-";

// The time text that each AtomicFile here gets from its clock, so that the names of conflict
// copies can be foretold: notes.json.conflict-20261219-101500.
constexpr auto stamp = "20261219-101500";

// Puts bytes in path's place as a sync tool does: a new file renamed over it.
bool renameOver(const QString &path, const QByteArray &bytes)
{
    // The rename gives path a new inode in one step and uses up the .sync name, so nothing extra
    // shows when the directory is listed afterwards.
    return putFile(path + QStringLiteral(".sync"), bytes)
        && ::rename(QFile::encodeName(path + QStringLiteral(".sync")).constData(),
               QFile::encodeName(path).constData())
        == 0;
}

// AtomicFile gives names as bytes in the file system's encoding; they are decoded here to be
// compared with Qt's strings.
QString textOf(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace

// Stand in for the C library's, which they call unless the file system under test refuses them.
extern "C" int renameat2(int from, const char *old, int to, const char *name, unsigned flags)
{
    // Only calls with flags are refused, with EINVAL as the kernel answers for a flag the file
    // system lacks. A plain rename, flags 0, still goes through, as it does on such file systems.
    if (flags != 0 && exchangeRefused) {
        errno = EINVAL;
        return -1;
    }
    // RTLD_NEXT finds the next definition after this one, the C library's; calling renameat2 by
    // its name here would recurse without end. Being static, it is looked up once.
    static const auto real
        = reinterpret_cast<int (*)(int, const char *, int, const char *, unsigned)>(
            dlsym(RTLD_NEXT, "renameat2"));
    return real(from, old, to, name, flags);
}

// Fails with EPERM while linksRefused is set, the error Linux gives where hard links are not
// supported; otherwise it passes the call on in the same way as renameat2 above.
extern "C" int linkat(int from, const char *old, int to, const char *name, int flags)
{
    if (linksRefused) {
        errno = EPERM;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(int, const char *, int, const char *, int)>(
        dlsym(RTLD_NEXT, "linkat"));
    return real(from, old, to, name, flags);
}

extern "C" int unlinkat(int directory, const char *name, int flags)
{
    for (int left = removalsToFail; left > 0 && std::string_view(name).starts_with(writtenStart);) {
        if (removalsToFail.compare_exchange_weak(left, left - 1)) {
            errno = EIO;
            return -1;
        }
    }
    static const auto real
        = reinterpret_cast<int (*)(int, const char *, int)>(dlsym(RTLD_NEXT, "unlinkat"));
    return real(directory, name, flags);
}

Q_DECLARE_METATYPE(AtomicFile::Kept::Kind)

// What another program does to the file while a save is between its steps.
using Meddling = std::function<bool(const QString &path)>;
// Lets a function be a table column, so that each row carries its own interference.
Q_DECLARE_METATYPE(Meddling)

class TestAtomicFile final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keepsWhatCameDuringTheSave_data();
    void keepsWhatCameDuringTheSave();
    void keepsOneCopyOfEachVersion_data();
    void keepsOneCopyOfEachVersion();
    void writesOnlyWhatItReadsBack();
    void remembersItsRecentSaves();
    void inPlaceWriterLosesNothing_data();
    void inPlaceWriterLosesNothing();
    void faultWhileLookingLeavesItForLater_data();
    void faultWhileLookingLeavesItForLater();
    void failedRemovalIsTriedAgain();
    void keepsNoCopyKeptInAnEarlierRun();
    void finishesASaveCutShort_data();
    void finishesASaveCutShort();
    void finishesTheNewestOfTwoSavesCutShort_data();
    void finishesTheNewestOfTwoSavesCutShort();
    void clearsOnlyItsOwnLeftovers_data();
    void clearsOnlyItsOwnLeftovers();
    void changedLinkOnTheWayIsNotFollowed_data();
    void changedLinkOnTheWayIsNotFollowed();
    void linkNotFollowedAtFirstUse_data();
    void linkNotFollowedAtFirstUse();
    void anotherFileInTheSameDirectory();
    void findsAnotherVersionAndAcceptsIt_data();
    void findsAnotherVersionAndAcceptsIt();
    void saveGivenUpJustBeforeTheSwap();

private:
    // The file under test in dir, read once as the program does at start.
    std::unique_ptr<AtomicFile> fileIn(
        const QString &dir, AtomicFile::StepHook hook = {}, const std::string &name = "notes.json")
    {
        auto held = std::make_shared<HeldDirectory>(QFile::encodeName(dir).toStdString());
        if (!held->hold(HeldDirectory::Make::Nothing).held)
            return nullptr;
        return std::make_unique<AtomicFile>(
            held, name, 1024 * 1024, [] { return std::string(stamp); }, std::move(hook));
    }
    // The same, in a directory where it is not yet.
    std::unique_ptr<AtomicFile> newFileIn(const QString &dir, AtomicFile::StepHook hook = {})
    {
        auto file = fileIn(dir, std::move(hook));
        return file && file->read().status == AtomicFile::Contents::Status::Missing
            ? std::move(file)
            : nullptr;
    }
    void setFileSystem(const QString &kind)
    {
        exchangeRefused = kind != QLatin1String("exchange");
        linksRefused = kind == QLatin1String("no exchange, no links");
    }

    // Made anew for each row, as init and cleanup run around every one, so no row sees another's
    // files.
    std::unique_ptr<QTemporaryDir> tmp_;
};

void TestAtomicFile::init()
{
    tmp_ = std::make_unique<QTemporaryDir>();
    // When this fails in init, Qt Test does not run the row, which would otherwise work on a
    // directory that is not there.
    QVERIFY(tmp_->isValid());
}

void TestAtomicFile::cleanup()
{
    exchangeRefused = false;
    linksRefused = false;
    removalsToFail = 0;
    failReads({}, 0, 0, 0);
    tmp_.reset();
}

void TestAtomicFile::keepsWhatCameDuringTheSave_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<bool>("fileAtStart");
    QTest::addColumn<Meddling>("meddle"); // done once the new bytes are synced, before the swap
    QTest::addColumn<bool>("kept");
    QTest::addColumn<AtomicFile::Kept::Kind>("kind");
    QTest::addColumn<QByteArray>("theirs"); // what the kept copy holds, for a Version

    using Kind = AtomicFile::Kept::Kind;
    const QByteArray theirs = "[\"from the laptop\"]";
    const QList<std::tuple<const char *, bool, Meddling, bool, Kind, QByteArray>> cases = {
        {"replaced, as a sync tool does", true,
            [theirs](const QString &path) { return renameOver(path, theirs); }, true, Kind::Version,
            theirs},
        {"rewritten in place, same size, time put back", true,
            [](const QString &path) {
                struct stat before = {};
                const QByteArray name = QFile::encodeName(path);
                if (::stat(name.constData(), &before) != 0)
                    return false;
                QFile file(path);
                if (!file.open(QIODevice::ReadWrite) || file.write("[2]") != 3)
                    return false;
                file.close();
                const timespec times[2] = {before.st_atim, before.st_mtim};
                return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
            },
            true, Kind::Version, QByteArray("[2]")},
        {"made where there was none", false,
            [theirs](const QString &path) { return putFile(path, theirs); }, true, Kind::Version,
            theirs},
        {"a link put in its place", true,
            [](const QString &path) {
                const QString thesis = QFileInfo(path).path() + QStringLiteral("/../thesis.txt");
                return putFile(thesis, "chapter one")
                    && ::unlink(QFile::encodeName(path).constData()) == 0
                    && QFile::link(thesis, path);
            },
            true, Kind::Link, QByteArray()},
        {"a named pipe put in its place", true,
            [](const QString &path) {
                const QByteArray name = QFile::encodeName(path);
                return ::unlink(name.constData()) == 0 && ::mkfifo(name.constData(), 0600) == 0;
            },
            true, Kind::NotAFile, QByteArray()},
        {"a directory put in its place", true,
            [](const QString &path) { return QFile::remove(path) && QDir().mkdir(path); }, true,
            Kind::NotAFile, QByteArray()},
        {"a sparse file of 20 GB put in its place", true,
            [](const QString &path) {
                return putFile(path + QStringLiteral(".big"), "[]")
                    && ::chmod(QFile::encodeName(path + QStringLiteral(".big")).constData(), 0644)
                    == 0
                    && ::truncate(QFile::encodeName(path + QStringLiteral(".big")).constData(),
                           qint64(20) * 1024 * 1024 * 1024)
                    == 0
                    && ::rename(QFile::encodeName(path + QStringLiteral(".big")).constData(),
                           QFile::encodeName(path).constData())
                    == 0;
            },
            true, Kind::TooLarge, QByteArray()},
        {"the same bytes put back", true,
            [](const QString &path) { return renameOver(path, "[1]"); }, false, Kind::Version,
            QByteArray()},
        {"touched", true,
            [](const QString &path) {
                return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0) == 0;
            },
            false, Kind::Version, QByteArray()},
        {"removed", true, [](const QString &path) { return QFile::remove(path); }, false,
            Kind::Version, QByteArray()},
        {"left alone", true, [](const QString &) { return true; }, false, Kind::Version,
            QByteArray()},
    };
    for (const char *fileSystem : {"exchange", "no exchange", "no exchange, no links"}) {
        for (const auto &[name, atStart, meddle, kept, kind, bytes] : cases) {
            QTest::addRow("%s, %s", fileSystem, name)
                << QString::fromLatin1(fileSystem) << atStart << meddle << kept << kind << bytes;
        }
    }
}

// Whatever another program puts in the file's place while a save runs, and whenever, is either
// what this object knew (and goes) or is kept beside the file, whole and unread when it is not a
// regular file; the save never waits on it and never copies it.
void TestAtomicFile::keepsWhatCameDuringTheSave()
{
    QFETCH(QString, fileSystem);
    QFETCH(bool, fileAtStart);
    QFETCH(Meddling, meddle);
    QFETCH(bool, kept);
    QFETCH(AtomicFile::Kept::Kind, kind);
    QFETCH(QByteArray, theirs);

    const QString dir = tmp_->filePath(QStringLiteral("notes"));
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/notes.json");
    if (fileAtStart)
        QVERIFY(putFile(path, "[1]"));
    bool meddled = false;
    int steps = 0;
    auto file = fileIn(dir, [&](AtomicFile::Step step) {
        ++steps;
        if (step == AtomicFile::Step::Synced && steps == 1)
            meddled = meddle(path);
    });
    QVERIFY(file);
    QVERIFY(file->read().status != AtomicFile::Contents::Status::Unreadable);
    setFileSystem(fileSystem);

    const AtomicFile::Replaced replaced = file->replace("[3]");
    QVERIFY2(replaced.ok, replaced.reason.c_str());
    QVERIFY(meddled);
    QCOMPARE(steps, 2);
    QCOMPARE(replaced.fellBack, fileSystem != QLatin1String("exchange"));
    QCOMPARE(contents(path), QByteArray("[3]"));
    QCOMPARE(modeOf(path), 0600);
    const QString copy = dir + QStringLiteral("/notes.json.conflict-") + QLatin1String(stamp);
    QCOMPARE(replaced.kept.has_value(), kept);
    QStringList expected{QStringLiteral("notes.json")};
    if (kept) {
        QCOMPARE(replaced.kept->kind, kind);
        QCOMPARE(textOf(replaced.kept->path), copy);
        expected << QFileInfo(copy).fileName();
        if (kind == AtomicFile::Kept::Kind::Version) {
            QCOMPARE(contents(copy), theirs);
            // Private, whatever mode the other program's file had.
            QCOMPARE(modeOf(copy), 0600);
        } else if (kind == AtomicFile::Kept::Kind::Link) {
            QVERIFY(QFileInfo(copy).isSymLink());
            QCOMPARE(
                contents(tmp_->filePath(QStringLiteral("thesis.txt"))), QByteArray("chapter one"));
        } else if (kind == AtomicFile::Kept::Kind::TooLarge) {
            QCOMPARE(QFileInfo(copy).size(), qint64(20) * 1024 * 1024 * 1024);
            QCOMPARE(modeOf(copy), 0600);
        } else {
            QVERIFY(!QFileInfo(copy).isFile());
        }
    }
    QCOMPARE(entries(dir), expected);

    // The next save knows what it wrote: nothing more is kept.
    QVERIFY(file->replace("[4]").ok);
    QCOMPARE(contents(path), QByteArray("[4]"));
    QCOMPARE(entries(dir).join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
}

void TestAtomicFile::keepsOneCopyOfEachVersion_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::newRow("exchange") << "exchange";
    QTest::newRow("no exchange") << "no exchange";
}

// A version kept once, or one that this object wrote itself a few saves ago (a sync tool lagging
// behind puts it back), makes no copy of its own; each other version makes one.
void TestAtomicFile::keepsOneCopyOfEachVersion()
{
    QFETCH(QString, fileSystem);
    const QString dir = tmp_->path();
    const QString path = dir + QStringLiteral("/notes.json");
    auto file = newFileIn(dir);
    QVERIFY(file);
    setFileSystem(fileSystem);
    QVERIFY(file->replace("[\"mine 1\"]").ok);
    QVERIFY(file->replace("[\"mine 2\"]").ok);

    const QList<QPair<QByteArray, bool>> versions = {
        {"[\"laptop\"]", true},
        {"[\"laptop\"]", false}, // the same again
        {"[\"mine 1\"]", false}, // one of this object's own
        {"[\"phone\"]", true},
        {"[\"laptop\"]", false},
    };
    int copies = 0;
    for (const auto &[bytes, kept] : versions) {
        QVERIFY(renameOver(path, bytes));
        const AtomicFile::Replaced replaced = file->replace("[\"mine 3\"]");
        QVERIFY(replaced.ok);
        QCOMPARE(replaced.kept.has_value(), kept);
        if (kept) {
            ++copies;
            QCOMPARE(contents(textOf(replaced.kept->path)), bytes);
        }
    }
    QCOMPARE(entries(dir).size(), 1 + copies);
    QCOMPARE(contents(path + QStringLiteral(".conflict-") + QLatin1String(stamp)),
        QByteArray("[\"laptop\"]"));
    QCOMPARE(
        contents(path + QStringLiteral(".conflict-") + QLatin1String(stamp) + QStringLiteral("-2")),
        QByteArray("[\"phone\"]"));
}

// Bytes up to the most a read takes go and come back whole; one byte more is refused before
// anything is written, and the version at the limit stays this object's own.
void TestAtomicFile::writesOnlyWhatItReadsBack()
{
    const QString dir = tmp_->path();
    const QString path = dir + QStringLiteral("/notes.json");
    auto file = newFileIn(dir);
    QVERIFY(file);
    const std::string atLimit(std::size_t(1024) * 1024, 'n');
    QVERIFY(file->replace(atLimit).ok);
    const AtomicFile::Contents back = fileIn(dir)->read();
    QCOMPARE(back.status, AtomicFile::Contents::Status::Read);
    QVERIFY(back.bytes == atLimit);

    const AtomicFile::Replaced refused = file->replace(atLimit + "n");
    QVERIFY(!refused.ok);
    QVERIFY(refused.tooLarge);
    QVERIFY(!refused.reason.empty());
    QVERIFY(contents(path).toStdString() == atLimit);
    QCOMPARE(entries(dir), QStringList{QStringLiteral("notes.json")});
    const AtomicFile::Replaced next = file->replace("[]");
    QVERIFY(next.ok);
    QVERIFY(!next.kept);
    QCOMPARE(entries(dir), QStringList{QStringLiteral("notes.json")});
}

// However many saves came before, the versions of the last few are this object's own: a sync
// tool lagging behind that puts one back makes no copy.
void TestAtomicFile::remembersItsRecentSaves()
{
    const QString dir = tmp_->path();
    const QString path = dir + QStringLiteral("/notes.json");
    auto file = newFileIn(dir);
    QVERIFY(file);
    const auto mine = [](int n) { return QStringLiteral("[\"mine %1\"]").arg(n).toUtf8(); };
    int saves = 0;
    for (; saves < 40; ++saves)
        QVERIFY(file->replace(mine(saves).toStdString()).ok);
    for (const int back : {2, 5, 10}) {
        QVERIFY(renameOver(path, mine(saves - back)));
        const AtomicFile::Replaced replaced = file->replace(mine(saves++).toStdString());
        QVERIFY(replaced.ok);
        QVERIFY2(!replaced.kept, qPrintable(QString::number(back)));
    }
    QCOMPARE(entries(dir), QStringList{QStringLiteral("notes.json")});
}

void TestAtomicFile::inPlaceWriterLosesNothing_data()
{
    QTest::addColumn<QString>("fileSystem");
    for (const char *fileSystem : {"exchange", "no exchange", "no exchange, no links"})
        QTest::newRow(fileSystem) << QString::fromLatin1(fileSystem);
}

// A program that rewrites the file in place (opened with O_TRUNC, written a moment later) and is
// caught between the two by a save: what it then writes is in a copy kept beside the file, even
// once an empty file of another program's was kept already.
void TestAtomicFile::inPlaceWriterLosesNothing()
{
    QFETCH(QString, fileSystem);
    const QString dir = tmp_->path();
    const QString path = dir + QStringLiteral("/notes.json");
    int writer = -1;
    bool truncate = false;
    auto file = newFileIn(dir, [&](AtomicFile::Step step) {
        if (step == AtomicFile::Step::Synced && truncate)
            writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    });
    QVERIFY(file);
    setFileSystem(fileSystem);
    QVERIFY(file->replace("[\"mine 1\"]").ok);
    QVERIFY(renameOver(path, QByteArray()));
    const AtomicFile::Replaced empty = file->replace("[\"mine 2\"]");
    QVERIFY(empty.ok && empty.kept);
    QCOMPARE(contents(textOf(empty.kept->path)), QByteArray());

    truncate = true;
    const AtomicFile::Replaced caught = file->replace("[\"mine 3\"]");
    QVERIFY(caught.ok);
    QVERIFY(writer >= 0);
    const std::string_view theirs = "[\"theirs\"]";
    QCOMPARE(::write(writer, theirs.data(), theirs.size()), ssize_t(theirs.size()));
    QCOMPARE(::close(writer), 0);
    QVERIFY(caught.kept);
    QCOMPARE(
        contents(textOf(caught.kept->path)), QByteArray(theirs.data(), qsizetype(theirs.size())));
    QCOMPARE(contents(path), QByteArray("[\"mine 3\"]"));
}

void TestAtomicFile::faultWhileLookingLeavesItForLater_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<bool>("opening");
    QTest::addColumn<bool>("theirs");
    for (const char *fileSystem : {"exchange", "no exchange"}) {
        for (const bool opening : {true, false}) {
            for (const bool theirs : {false, true}) {
                QTest::addRow("%s, %s fails, %s", fileSystem, opening ? "opening" : "reading",
                    theirs ? "another program's version" : "its own previous version")
                    << QString::fromLatin1(fileSystem) << opening << theirs;
            }
        }
    }
}

// A fault of the moment while the version swapped out is looked at (opening or reading it fails):
// nothing is kept yet, nor said; the next save looks again, and keeps it only if it is another
// program's.
void TestAtomicFile::faultWhileLookingLeavesItForLater()
{
    QFETCH(QString, fileSystem);
    QFETCH(bool, opening);
    QFETCH(bool, theirs);
    const QString dir = tmp_->path();
    const QString path = dir + QStringLiteral("/notes.json");
    bool fail = false;
    auto file = newFileIn(dir, [&](AtomicFile::Step step) {
        if (step == AtomicFile::Step::Swapped && fail)
            failReads(std::string(writtenStart), EIO, opening ? 1 : 0, opening ? 0 : 1);
    });
    QVERIFY(file);
    setFileSystem(fileSystem);
    QVERIFY(file->replace("[\"mine 1\"]").ok);
    if (theirs)
        QVERIFY(renameOver(path, "[\"laptop\"]"));
    fail = true;
    const AtomicFile::Replaced faulted = file->replace("[\"mine 2\"]");
    fail = false;
    QVERIFY(faulted.ok);
    QVERIFY(!faulted.kept);
    QCOMPARE(opensToFail + readsToFail, 0);
    QCOMPARE(entries(dir).size(), 2);

    const AtomicFile::Replaced next = file->replace("[\"mine 3\"]");
    QVERIFY(next.ok);
    QVERIFY(!next.kept);
    QCOMPARE(next.keptLater.size(), std::size_t(theirs ? 1 : 0));
    QStringList expected{QStringLiteral("notes.json")};
    if (theirs) {
        QCOMPARE(contents(textOf(next.keptLater[0].path)), QByteArray("[\"laptop\"]"));
        expected.append(QFileInfo(textOf(next.keptLater[0].path)).fileName());
    }
    QCOMPARE(entries(dir), expected);
}

// A temporary file whose removal failed is removed at the next save, not left to the next start.
void TestAtomicFile::failedRemovalIsTriedAgain()
{
    const QString dir = tmp_->path();
    auto file = newFileIn(dir);
    QVERIFY(file);
    QVERIFY(file->replace("[\"mine 1\"]").ok);
    removalsToFail = 1;
    QVERIFY(file->replace("[\"mine 2\"]").ok);
    QCOMPARE(removalsToFail.load(), 0);
    QCOMPARE(entries(dir).size(), 2);
    QVERIFY(entries(dir).front().startsWith(QLatin1String(writtenStart.data())));
    const AtomicFile::Replaced next = file->replace("[\"mine 3\"]");
    QVERIFY(next.ok && !next.kept && next.keptLater.empty());
    QCOMPARE(entries(dir), QStringList{QStringLiteral("notes.json")});
}

// Another program's version that an earlier run kept already makes no second copy after a
// restart: the copies beside the file count.
void TestAtomicFile::keepsNoCopyKeptInAnEarlierRun()
{
    const QString dir = tmp_->path();
    const QString path = dir + QStringLiteral("/notes.json");
    QByteArray copy;
    for (int run = 1; run <= 2; ++run) {
        auto file = fileIn(dir);
        QVERIFY(file);
        QVERIFY(file->read().status != AtomicFile::Contents::Status::Unreadable);
        QVERIFY(file->replace("[\"mine\"]").ok);
        QVERIFY(renameOver(path, "[\"laptop\"]"));
        const AtomicFile::Replaced replaced = file->replace("[\"mine again\"]");
        QVERIFY(replaced.ok);
        QCOMPARE(replaced.kept.has_value(), run == 1);
    }
    QCOMPARE(entries(dir),
        (QStringList{QStringLiteral("notes.json"),
            QStringLiteral("notes.json.conflict-") + QLatin1String(stamp)}));
}

void TestAtomicFile::finishesASaveCutShort_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<bool>("fileAtStart");
    for (const char *fileSystem : {"exchange", "no exchange", "no exchange, no links"}) {
        QTest::addRow("%s, over an older version", fileSystem)
            << QString::fromLatin1(fileSystem) << true;
        QTest::addRow("%s, its first save", fileSystem) << QString::fromLatin1(fileSystem) << false;
    }
}

// A crash once a save's new bytes are whole, before they take the file's place: the next start
// puts them there, and clears what the save left.
void TestAtomicFile::finishesASaveCutShort()
{
    QFETCH(QString, fileSystem);
    QFETCH(bool, fileAtStart);
    const QString dir = tmp_->path();
    const QString path = dir + QStringLiteral("/notes.json");
    if (fileAtStart)
        QVERIFY(putFile(path, "[\"older\"]"));
    setFileSystem(fileSystem);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        auto file = fileIn(dir, [](AtomicFile::Step step) {
            if (step == AtomicFile::Step::Synced)
                ::_exit(0);
        });
        if (file && file->read().status != AtomicFile::Contents::Status::Unreadable)
            file->replace("[\"newer\"]");
        ::_exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(contents(path), fileAtStart ? QByteArray("[\"older\"]") : QByteArray("<unreadable>"));

    auto file = fileIn(dir);
    QVERIFY(file);
    QVERIFY(file->finishCutShortSave());
    const AtomicFile::Contents read = file->read();
    QCOMPARE(read.status, AtomicFile::Contents::Status::Read);
    QCOMPARE(QByteArray::fromStdString(read.bytes), QByteArray("[\"newer\"]"));
    const AtomicFile::Leftovers left = file->clearLeftovers();
    QVERIFY(left.kept.empty());
    QCOMPARE(entries(dir), QStringList{QStringLiteral("notes.json")});
    QVERIFY(!file->finishCutShortSave());
}

void TestAtomicFile::finishesTheNewestOfTwoSavesCutShort_data()
{
    QTest::addColumn<qint64>("firstTime");
    QTest::addColumn<qint64>("secondTime");
    QTest::addColumn<QByteArray>("finished");
    QTest::newRow("second written later")
        << qint64(1000) << qint64(2000) << QByteArray("[\"second\"]");
    QTest::newRow("first written later")
        << qint64(2000) << qint64(1000) << QByteArray("[\"first\"]");
    QTest::newRow("the same second, first later within it")
        << qint64(1000) << qint64(1000) << QByteArray("[\"first\"]");
}

// Two whole saves made to replace the same version, as two starts cut short in turn may leave:
// the one written last takes the file's place, whichever the directory lists first.
void TestAtomicFile::finishesTheNewestOfTwoSavesCutShort()
{
    QFETCH(qint64, firstTime);
    QFETCH(qint64, secondTime);
    QFETCH(QByteArray, finished);
    const QString dir = tmp_->path();
    QVERIFY(putFile(dir + QStringLiteral("/notes.json"), "[\"older\"]"));
    const struct {
        const char *tail;
        QByteArray bytes;
        qint64 seconds;
        long nanoseconds;
    } saves[] = {{"Zy8xW7vU6tS5", "[\"first\"]", firstTime, 500},
        {"Ab3dE9fG1hJ2", "[\"second\"]", secondTime, 0}};
    for (const auto &save : saves) {
        const QString path = dir + QLatin1Char('/')
            + QString::fromStdString(AtomicFile::writtenName("notes.json", save.tail,
                AtomicFile::tagOf("[\"older\"]"), AtomicFile::tagOf(save.bytes.toStdString())));
        QVERIFY(putFile(path, save.bytes));
        const timespec times[2]
            = {{time_t(save.seconds), save.nanoseconds}, {time_t(save.seconds), save.nanoseconds}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    auto file = fileIn(dir);
    QVERIFY(file);
    QVERIFY(file->finishCutShortSave());
    QCOMPARE(contents(dir + QStringLiteral("/notes.json")), finished);
}

void TestAtomicFile::clearsOnlyItsOwnLeftovers_data()
{
    QTest::addColumn<QString>("name"); // of an entry beside notes.json
    QTest::addColumn<QByteArray>("bytes"); // what it holds ("=" the notes file's bytes)
    QTest::addColumn<QString>("outcome"); // "removed", "kept" (as a conflict copy) or "left"

    // Twelve characters. The last row uses a tail of six, and its file must be left alone.
    const std::string tail = "Ab3dE9fG1hJ2";
    const QString writing = textOf(AtomicFile::writingName("notes.json", tail));
    // A finished temporary file carries two tags in its name: one of the bytes the save was to
    // replace and one of the bytes it wrote. The rows below show the rule: contents that match
    // either tag can go, contents that match neither belong to someone else and are kept.
    const auto written = [&tail](const char *was, const char *becomes) {
        return textOf(AtomicFile::writtenName(
            "notes.json", tail, AtomicFile::tagOf(was), AtomicFile::tagOf(becomes)));
    };
    QTest::newRow("a save cut short while writing")
        << writing << QByteArray("[{\"id\":") << "removed";
    // The swap had already happened, so the temporary name holds what stood at notes.json. It is
    // neither "[1]" nor "[2]", and deleting it would lose another program's only copy.
    QTest::newRow("another's version swapped out by a save cut short")
        << written("[1]", "[2]") << QByteArray("[\"another\"]") << "kept";
    QTest::newRow("the version this program knew, swapped out by a save cut short")
        << written("[1]", "[2]") << QByteArray("[1]") << "removed";
    QTest::newRow("a whole save not yet in its place")
        << written("[1]", "[2]") << QByteArray("[2]") << "removed";
    QTest::newRow("a whole save that is in its place already")
        << written("[1]", "[\"notes\"]") << QByteArray("=") << "removed";
    // Only the final g of the first tag is wrong; that is enough for the name not to count as a
    // save's own.
    QTest::newRow("a name with tags that are not hexadecimal") << textOf(
        AtomicFile::writtenName("notes.json", tail, "0123456789abcdeg", "0123456789abcdef"))
                                                               << QByteArray("[1]") << "left";
    // The right form but for another file: an object for notes.json must not clear what belongs to
    // closed.json, whose save might still be running.
    QTest::newRow("another file's save")
        << textOf(AtomicFile::writingName("closed.json", tail)) << QByteArray("[]") << "left";
    // The user's own copies, whatever they are named.
    for (const char *name : {"notes.json.backup", "notes.json.before", "notes.json.manual",
             "notes.json.old123", "notes.json.2024q1", "notes.json.Zq81xT", ".notes.json.swp"})
        QTest::newRow(name) << QString::fromLatin1(name) << QByteArray("[1]") << "left";
    QTest::newRow("a tail of another length")
        << textOf(AtomicFile::writingName("notes.json", "Ab3dE9")) << QByteArray("[1]") << "left";
}

void TestAtomicFile::clearsOnlyItsOwnLeftovers()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, outcome);
    const QString dir = tmp_->path();
    QVERIFY(putFile(dir + QStringLiteral("/notes.json"), "[\"notes\"]"));
    if (bytes == "=")
        bytes = "[\"notes\"]";
    QVERIFY(putFile(dir + QLatin1Char('/') + name, bytes));
    // Gives every entry the mode 0600 that saved files have, so that the rows differ only in name
    // and contents.
    QVERIFY(QFile::setPermissions(
        dir + QLatin1Char('/') + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    auto file = fileIn(dir);
    QVERIFY(file);
    QCOMPARE(file->read().status, AtomicFile::Contents::Status::Read);

    const AtomicFile::Leftovers leftovers = file->clearLeftovers();
    const QString copy = dir + QStringLiteral("/notes.json.conflict-") + QLatin1String(stamp);
    // An entry turned into a conflict copy is not counted as removed, although its old name is
    // gone as well.
    QCOMPARE(leftovers.removed, outcome == QLatin1String("removed") ? 1 : 0);
    QCOMPARE(leftovers.kept.size(), outcome == QLatin1String("kept") ? 1u : 0u);
    QCOMPARE(QFileInfo::exists(dir + QLatin1Char('/') + name), outcome == QLatin1String("left"));
    QCOMPARE(QFileInfo::exists(copy), outcome == QLatin1String("kept"));
    if (outcome == QLatin1String("kept"))
        QCOMPARE(contents(copy), bytes);
    // Clearing up never changes the notes file itself, not even in the row where the leftover
    // holds the same bytes.
    QCOMPARE(contents(dir + QStringLiteral("/notes.json")), QByteArray("[\"notes\"]"));
}

void TestAtomicFile::changedLinkOnTheWayIsNotFollowed_data()
{
    QTest::addColumn<QString>("change"); // made after the start, on the user's way to the file
    QTest::newRow("the target becomes a link to another file") << "target";
    QTest::newRow("a hop further on leads elsewhere") << "hop";
    QTest::newRow("the target's directory is opened to all") << "open";
}

// notes/notes.json -> ../hop/notes.json -> ../Sync/notes.json, the user's links, made before the
// start: followed while every hop is as it was. When one changes, the user's link is kept aside,
// the notes go to a plain file in the notes directory, and what the new way leads to is untouched.
void TestAtomicFile::changedLinkOnTheWayIsNotFollowed()
{
    QFETCH(QString, change);
    // Links in the path of the temporary directory are resolved first, so that the link targets
    // compared below have the same spelling.
    const QString root = QFileInfo(tmp_->path()).canonicalFilePath();
    for (const char *dir : {"notes", "hop", "Sync"})
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(dir)));
    QVERIFY(putFile(root + QStringLiteral("/Sync/notes.json"), "[1]"));
    QVERIFY(putFile(root + QStringLiteral("/thesis.txt"), "chapter one"));
    // A relative link is resolved from the directory it lies in, so ../hop leads from notes to its
    // sibling hop.
    QVERIFY(QFile::link(
        QStringLiteral("../hop/notes.json"), root + QStringLiteral("/notes/notes.json")));
    QVERIFY(QFile::link(
        QStringLiteral("../Sync/notes.json"), root + QStringLiteral("/hop/notes.json")));
    // A save cut short beside the target, before this start.
    const QString leftover = root + QStringLiteral("/Sync/")
        + textOf(AtomicFile::writingName("notes.json", "Ab3dE9fG1hJ2"));
    // It lies in Sync, not in notes, so the clearing below finds it only by working where the
    // links lead.
    QVERIFY(putFile(leftover, "[{"));
    auto file = fileIn(root + QStringLiteral("/notes"));
    QVERIFY(file);
    const AtomicFile::Contents read = file->read();
    QCOMPARE(read.status, AtomicFile::Contents::Status::Read);
    QCOMPARE(read.bytes, std::string("[1]"));
    QCOMPARE(file->clearLeftovers().removed, 1);
    QVERIFY(!QFileInfo::exists(leftover));
    // With every hop unchanged the save goes through both links: the target gets the bytes, and no
    // temporary file stays beside it.
    QVERIFY(file->replace("[2]").ok);
    QCOMPARE(contents(root + QStringLiteral("/Sync/notes.json")), QByteArray("[2]"));
    QCOMPARE(entries(root + QStringLiteral("/Sync")), QStringList{"notes.json"});

    // This change and the next both lead to thesis.txt, so a save that followed the links afresh
    // would overwrite it with notes.
    if (change == QLatin1String("target")) {
        QVERIFY(QFile::remove(root + QStringLiteral("/Sync/notes.json")));
        QVERIFY(QFile::link(
            QStringLiteral("../thesis.txt"), root + QStringLiteral("/Sync/notes.json")));
    } else if (change == QLatin1String("hop")) {
        QVERIFY(QFile::remove(root + QStringLiteral("/hop/notes.json")));
        QVERIFY(
            QFile::link(QStringLiteral("../thesis.txt"), root + QStringLiteral("/hop/notes.json")));
    } else {
        // No link changes here. The target's directory becomes writable by everyone, and that
        // alone must stop the save from following the way.
        QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/Sync")).constData(), 0777) == 0);
    }
    const AtomicFile::Replaced replaced = file->replace("[3]");
    QVERIFY2(replaced.ok, replaced.reason.c_str());
    QVERIFY(replaced.kept);
    QCOMPARE(replaced.kept->kind, AtomicFile::Kept::Kind::ChangedLink);
    const QString copy
        = root + QStringLiteral("/notes/notes.json.conflict-") + QLatin1String(stamp);
    QCOMPARE(textOf(replaced.kept->path), copy);
    // The kept copy is the user's first link with its own target, not a link to where the chain
    // ended. Since it stays in the same directory, its relative target still means the same place.
    QCOMPARE(QFileInfo(copy).symLinkTarget(), root + QStringLiteral("/hop/notes.json"));
    QVERIFY(!QFileInfo(root + QStringLiteral("/notes/notes.json")).isSymLink());
    QCOMPARE(contents(root + QStringLiteral("/notes/notes.json")), QByteArray("[3]"));
    QCOMPARE(contents(root + QStringLiteral("/thesis.txt")), QByteArray("chapter one"));
    // In the "target" row this name is now a link to thesis.txt and would read as "chapter one";
    // in the other rows the earlier save must still be there untouched.
    if (change != QLatin1String("target"))
        QCOMPARE(contents(root + QStringLiteral("/Sync/notes.json")), QByteArray("[2]"));
    ::chmod(QFile::encodeName(root + QStringLiteral("/Sync")).constData(), 0700);
    // From now on a plain file, Pemblet's own: nothing more is said or kept.
    const AtomicFile::Replaced next = file->replace("[4]");
    QVERIFY(next.ok);
    // The changed way is reported once only; the plain file from the save before is now the known
    // version.
    QVERIFY(!next.kept);
}

// Another file beside the notes (the closed notes, say) shares the held directory and the rules.
void TestAtomicFile::linkNotFollowedAtFirstUse_data()
{
    QTest::addColumn<QString>("target"); // of the link in the file's place; {T} the directory
    QTest::addColumn<QString>("reason"); // why it is not followed
    QTest::newRow("to a directory") << QStringLiteral(
        "Sync/") << QStringLiteral("the link {T}/notes.json leads to a directory");
    QTest::newRow("to the directory above")
        << QStringLiteral("..") << QStringLiteral("the link {T}/notes.json leads to a directory");
    QTest::newRow("into a directory that is not there")
        << QStringLiteral("Gone/notes.json")
        << QStringLiteral("the link {T}/notes.json leads into {T}/Gone/, where ");
    QTest::newRow("to itself") << QStringLiteral("notes.json")
                               << QStringLiteral("too many links lead from {T}/notes.json");
}

// A link in the file's place that cannot be followed: the file is unreadable, for that reason,
// and the link stays as it was.
void TestAtomicFile::linkNotFollowedAtFirstUse()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    const QString root = QFileInfo(tmp_->path()).canonicalFilePath();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Sync")));
    const QString path = root + QStringLiteral("/notes.json");
    QVERIFY(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0);
    auto file = fileIn(root);
    QVERIFY(file);
    const AtomicFile::Contents read = file->read();
    QCOMPARE(read.status, AtomicFile::Contents::Status::Unreadable);
    const QString expected = QString(reason).replace(QStringLiteral("{T}"), root);
    QVERIFY2(QString::fromStdString(read.reason).startsWith(expected), read.reason.c_str());
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(entries(root), (QStringList{QStringLiteral("Sync"), QStringLiteral("notes.json")}));
}

// Another file beside the notes (the closed notes, say) shares the held directory and the rules.
void TestAtomicFile::anotherFileInTheSameDirectory()
{
    const QString dir = tmp_->path();
    auto held = std::make_shared<HeldDirectory>(QFile::encodeName(dir).toStdString());
    QVERIFY(held->hold(HeldDirectory::Make::Nothing).held);
    const auto now = [] { return std::string(stamp); };
    // Both objects share one held directory, but each has its own name and its own known version.
    AtomicFile notes(held, "notes.json", 1024, now);
    AtomicFile closed(held, "closed.json", 1024, now);
    QCOMPARE(notes.read().status, AtomicFile::Contents::Status::Missing);
    QCOMPARE(closed.read().status, AtomicFile::Contents::Status::Missing);
    QVERIFY(notes.replace("[1]").ok);
    QVERIFY(closed.replace("[2]").ok);
    // Only the closed notes are interfered with, so the copy must bear that file's name and
    // notes.json must get none.
    QVERIFY(renameOver(dir + QStringLiteral("/closed.json"), "[\"theirs\"]"));
    const AtomicFile::Replaced replaced = closed.replace("[3]");
    QVERIFY(replaced.kept);
    QCOMPARE(textOf(replaced.kept->path),
        dir + QStringLiteral("/closed.json.conflict-") + QLatin1String(stamp));
    QCOMPARE(entries(dir),
        QStringList({QStringLiteral("closed.json"),
            QStringLiteral("closed.json.conflict-") + QLatin1String(stamp),
            QStringLiteral("notes.json")}));
    QCOMPARE(contents(dir + QStringLiteral("/notes.json")), QByteArray("[1]"));
}

void TestAtomicFile::findsAnotherVersionAndAcceptsIt_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::newRow("exchange") << QStringLiteral("exchange");
    QTest::newRow("no exchange") << QStringLiteral("no exchange");
}

// A look for another program's version: nothing while the file holds what this object read or
// wrote (the same entry, the same bytes put back, a touch), its bytes when another program put
// others there, whoever looks how often; accepted, the version is this object's own, and the
// next save swaps it out without keeping a copy.
void TestAtomicFile::findsAnotherVersionAndAcceptsIt()
{
    QFETCH(QString, fileSystem);
    setFileSystem(fileSystem);
    const QString dir = tmp_->path();
    const QString path = dir + QStringLiteral("/notes.json");
    QVERIFY(putFile(path, "[1]"));
    auto file = fileIn(dir);
    QVERIFY(file);
    QCOMPARE(file->read().bytes, std::string("[1]"));
    QVERIFY(!file->otherVersion());
    QVERIFY(file->replace("[2]").ok);
    QVERIFY(!file->otherVersion());
    QVERIFY(renameOver(path, "[2]"));
    QVERIFY(!file->otherVersion());
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0) == 0);
    QVERIFY(!file->otherVersion());

    QVERIFY(renameOver(path, "[\"theirs\"]"));
    for (int look = 0; look < 2; ++look) {
        const std::optional<AtomicFile::Contents> other = file->otherVersion();
        QVERIFY(other);
        QCOMPARE(other->bytes, std::string("[\"theirs\"]"));
    }
    // Not accepted, a save keeps it.
    AtomicFile::Replaced replaced = file->replace("[3]");
    QVERIFY(replaced.kept);
    QCOMPARE(contents(textOf(replaced.kept->path)), QByteArray("[\"theirs\"]"));
    QVERIFY(QFile::remove(textOf(replaced.kept->path)));

    QVERIFY(renameOver(path, "[\"merged\"]"));
    QVERIFY(file->otherVersion());
    file->accept(digestOf("[\"merged\"]"));
    QVERIFY(!file->otherVersion());
    replaced = file->replace("[4]");
    QVERIFY(replaced.ok);
    QVERIFY(!replaced.kept);
    QCOMPARE(entries(dir), QStringList{QStringLiteral("notes.json")});
    QCOMPARE(contents(path), QByteArray("[4]"));
}

// A save whose caller says no once its bytes are whole writes nothing over the file and leaves
// no temporary file.
void TestAtomicFile::saveGivenUpJustBeforeTheSwap()
{
    const QString dir = tmp_->path();
    const QString path = dir + QStringLiteral("/notes.json");
    QVERIFY(putFile(path, "[1]"));
    auto file = fileIn(dir);
    QVERIFY(file);
    QCOMPARE(file->read().bytes, std::string("[1]"));
    bool asked = false;
    const AtomicFile::Replaced replaced = file->replace("[2]", [&asked] {
        asked = true;
        return false;
    });
    QVERIFY(asked);
    QVERIFY(replaced.abandoned);
    QVERIFY(!replaced.ok);
    QCOMPARE(entries(dir), QStringList{QStringLiteral("notes.json")});
    QCOMPARE(contents(path), QByteArray("[1]"));
    QVERIFY(file->replace("[3]", [] { return true; }).ok);
    QCOMPARE(contents(path), QByteArray("[3]"));
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
