/*
 * Runs two starts of the program against one notes directory and checks who holds it afterwards,
 * what was handed over and what a failed start reports. The test process plays one side by calling
 * claimInstance() and InstanceServer directly, while helper processes started from
 * PEMBLET_INSTANCE_CLIENT play the other and report through single words on their output. A claim
 * yields the locks and a socket path; a server then listens at that path, and requests reach the
 * spy on reopenRequested once deliverRequests() was called. init() gives a test its own notes and
 * runtime directories below a scratch directory, and cleanup() ends the helpers before that
 * directory goes. Cases that need a second user or a bind mount are skipped without root.
 */
#include "instanceoutcome.h"
#include "testmain.h"

#include "instance/instanceclaim.h"
#include "instance/instanceserver.h"
#include "instance/socketplaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// An upper bound for a helper that hangs, not an expected duration. It has to stay above the
// longest planned delay, the 8 s after which quittingInstanceSaysSo() frees its lock.
constexpr int childTimeoutMs = 20000;
// Serves as user id and as group id, for chown(), seteuid(), setgid() and setuid().
constexpr uid_t nobody = 65534;

bool isRoot()
{
    // The effective id counts, so the answer changes while a test has switched user with
    // seteuid(). The tests ask before they switch.
    return ::geteuid() == 0;
}

struct stat statOf(const QString &path)
{
    // lstat() looks at the path itself, so a symbolic link shows up as a link and not as its
    // target.
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    // A path that cannot be examined has mode 0 here. That matches no file type, so S_ISSOCK() is
    // false for it and callers need no error check of their own.
    return info;
}

mode_t permissionsOf(const QString &path)
{
    // The mask drops the file type and the sticky, setuid and setgid bits. A missing path gives 0,
    // which no comparison with 0700 can mistake for a private directory.
    return statOf(path).st_mode & 0777;
}

bool makeDirectory(const QString &path, mode_t mode)
{
    // mkpath() accepts a directory that exists and applies the umask to one it makes, so chmod()
    // follows to set the exact mode, including the sticky bit of 01777. Parents made on the way
    // keep whatever the umask left them.
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Makes at path the kind of place a table of socket or lock places names: "ok" or "long", a
// private directory; "0755" or "0770", a directory of that mode; "file"; "other user", a private
// directory of nobody's; "link", a link to a private directory. Nothing for "absent", "missing"
// and "unset".
bool makePlace(const QString &path, const QString &kind)
{
    // A "long" place differs from an "ok" one just in the path the caller passes in, built with
    // longPath().
    if (kind == QStringLiteral("ok") || kind == QStringLiteral("long"))
        return makeDirectory(path, 0700);
    // The kind is itself the mode, read in base 8: "0755" becomes rwxr-xr-x.
    if (kind == QStringLiteral("0755") || kind == QStringLiteral("0770"))
        return makeDirectory(path, kind.toUInt(nullptr, 8));
    if (kind == QStringLiteral("file"))
        return QFile(path).open(QIODevice::WriteOnly);
    // Giving a directory away needs root, so the tests skip their "other user" rows before they
    // get here.
    if (kind == QStringLiteral("other user"))
        return makeDirectory(path, 0700)
            && ::chown(QFile::encodeName(path).constData(), nobody, nobody) == 0;
    if (kind == QStringLiteral("link")) {
        // The target is itself private. If the place is refused, it is for being a link and not
        // for the mode of what it leads to.
        const QString target = path + QStringLiteral("-target");
        return makeDirectory(target, 0700) && QFile::link(target, path);
    }
    return true;
}

// A directory below base whose path is about length characters long.
QString longPath(const QString &base, int length)
{
    // A base that is long enough already comes back unchanged.
    QString path = base;
    // Each pass adds a slash and at most 40 letters, which keeps a component far below the usual
    // limit of 255 bytes for a file name. The result has length or length + 1 characters: from 95
    // towards 100 the pass adds "/" and 5 letters, giving 101; from 59 it adds 41 characters,
    // giving exactly 100. It does not fall short, which the tests for overlong paths depend on.
    while (path.size() < length)
        path += QLatin1Char('/')
            + QString(std::min<qsizetype>(40, length - path.size()), QLatin1Char('d'));
    return path;
}

// The address of a Unix socket at path.
sockaddr_un unixAddress(const QString &path)
{
    // Zeroing the structure also supplies the terminating NUL, since the copy below brings none.
    // The path has to be shorter than sun_path, which holds 108 bytes on Linux.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return address;
}

// Binds a Unix socket at path and closes it: the file stays, as after a crash.
bool leaveDeadSocket(const QString &path)
{
    const sockaddr_un address = unixAddress(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind() creates the file and fails if something already exists at the path, so the path has
    // to be free. As listen() is not called, a later connect() to the file is refused.
    const bool bound
        = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    // Checked after the close, to be sure that the file outlived its descriptor.
    return bound && S_ISSOCK(statOf(path).st_mode);
}

// Writes a lock file as QLockFile does: PID, program name, host name, machine and boot ids.
bool writeLockFile(
    const QString &path, qint64 pid, const QString &program, const QByteArray &bootId)
{
    // Writes the contents and nothing more: no kernel lock is held on the file afterwards, so it
    // looks like one whose holder is gone, whatever process it names.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // One value per line in the order QLockFile reads them. For PID 999999 and the program
    // "pemblet" the file begins "999999\npemblet\n", followed by this computer's host name and
    // machine id and the boot id passed in.
    const QByteArray contents = QByteArray::number(pid) + '\n' + program.toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' + bootId
        + '\n';
    // A short write counts as a failure, since a cut-off lock file would test something else.
    return file.write(contents) == contents.size();
}

QString ownProgramName()
{
    // QLockFile compares the program name in a lock file with the name of the process that has the
    // PID. A lock meant to look live therefore needs this name next to this process's PID.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// The lock of the notes directory notes in directory: the socket's name with ".lock".
QString lockIn(const QString &directory, const QString &notes)
{
    // The name depends on the notes directory and not on where the lock lies, so the locks of one
    // notes directory have the same file name in the runtime and in the temporary directory.
    return directory + QLatin1Char('/') + instanceSocketName(notes) + QStringLiteral(".lock");
}

// The user's own directory in the shared temporary directory, where every start keeps a lock.
QString userTemporaryDirectory(const QString &root = QStringLiteral("/tmp"))
{
    // The user id is part of the name: "/tmp/pemblet-1000" for user 1000. It is the effective id,
    // so the result differs while a test runs as nobody.
    return root + QStringLiteral("/pemblet-%1").arg(::geteuid());
}

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be read gives an empty array, the same as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots as tests and feeds those with a _data twin one row at a time.
// What the rows share is the scratch directory, the two lock paths and the list of helpers, all
// set up anew for each row by init() and cleanup().
class TestSingleInstance final : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test and each data row, so no row sees files that an earlier
    // one left in its scratch directory.
    void init();
    // Runs after a row that failed or was skipped too, so it has to cope with helpers that are
    // stopped, running or gone.
    void cleanup();

    void firstClaimIsPrimary();
    void secondStartHandsOver_data();
    void secondStartHandsOver();
    void staleLockIsTakenAtOnce_data();
    void staleLockIsTakenAtOnce();
    void lockThatCannotBeTakenSaysWhatToRemove_data();
    void lockThatCannotBeTakenSaysWhatToRemove();
    void liveHolderKeepsItsLockHoweverOld();
    void failedStartSaysWhatItFound_data();
    void failedStartSaysWhatItFound();
    void lockThatNobodyHoldsIsRecovered();
    void holderThatQuitsIsSucceeded();
    void holderThatListensLateGetsTheRequest();
    void requestsWaitForTheLaunch();
    void stoppedHolderFailsTheStartAndForgetsItsRequest();
    void holderThatQuitsDuringItsLaunchIsSucceeded();
    void staleSocketFileDoesNotStopListening_data();
    void staleSocketFileDoesNotStopListening();
    void serverRemovesItsSocketFile();
    void serverOutlivesRunningOutOfDescriptors();
    void abandonedRequestIsNotCarriedOut();
    void requestLines_data();
    void requestLines();
    void quittingInstanceSaysSo_data();
    void quittingInstanceSaysSo();
    void otherUsersAreDropped_data();
    void otherUsersAreDropped();
    void socketNameFollowsTheDirectory();
    void socketPlaces_data();
    void socketPlaces();
    void longNotesDirectoryHandsOver_data();
    void longNotesDirectoryHandsOver();
    void socketAndDirectoryAreOwnerOnly_data();
    void socketAndDirectoryAreOwnerOnly();
    void temporaryDirectoryIsPrivateWhateverTheUmask_data();
    void temporaryDirectoryIsPrivateWhateverTheUmask();
    void answerFromAnotherUserIsNotTrusted_data();
    void answerFromAnotherUserIsNotTrusted();
    void lockPlaces_data();
    void lockPlaces();
    void lockInTheNotesDirectoryIsLeftAlone_data();
    void lockInTheNotesDirectoryIsLeftAlone();
    void otherPathsToTheNotesShareTheLock_data();
    void otherPathsToTheNotesShareTheLock();

private:
    // The default environment is read at each call and so contains the XDG_RUNTIME_DIR that init()
    // has set for the current test.
    QProcess &start(const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    // The output of a child that has printed line, or an empty array on timeout.
    QByteArray waitForLine(QProcess &child, const QByteArray &line);

    // Owns the directory on disk: resetting the pointer deletes the tree with everything the test
    // put into it.
    std::unique_ptr<QTemporaryDir> scratch_;
    // Exists, is private and is empty when a test begins.
    QString notes_;
    // The private directory that XDG_RUNTIME_DIR names for this process and its helpers.
    QString runtime_;
    // The lock of notes_ in the runtime directory and in the temporary one, which a claim takes
    // first.
    QString runtimeLock_;
    QString temporaryLock_;
    // Held through pointers so that the references start() returns stay valid while the vector
    // grows.
    std::vector<std::unique_ptr<QProcess>> children_;
    // The output read so far from the child at the same index in children_. The two vectors have
    // to grow and shrink together.
    std::vector<QByteArray> seen_;
};

void TestSingleInstance::init()
{
    // A new scratch directory for each row also means a new notes directory.
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    notes_ = scratch_->filePath(QStringLiteral("notes"));
    runtime_ = scratch_->filePath(QStringLiteral("run"));
    QVERIFY(makeDirectory(notes_, 0700));
    QVERIFY(makeDirectory(runtime_, 0700));
    // Set in this process, where socketPlacesFromEnvironment() reads it, and inherited by the
    // helpers, so that both sides look for locks and sockets in the same scratch directory.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
    // Computed after the directories were made, because the name comes from the device and inode
    // of the notes directory, which has to exist for that.
    runtimeLock_ = lockIn(runtime_, notes_);
    // This one lies outside the scratch directory, below the real /tmp, so removing the scratch
    // directory does not take it along and cleanup() deletes it by name.
    temporaryLock_ = lockIn(userTemporaryDirectory(), notes_);
}

void TestSingleInstance::cleanup()
{
    // SIGKILL also ends a helper that a failed test left stopped by SIGSTOP. Waiting for it makes
    // sure that it writes nothing more into directories about to be deleted.
    for (const auto &child : children_) {
        child->kill();
        child->waitForFinished();
    }
    // The output buffers go with their children, or the next test would find its first child
    // paired with old output.
    children_.clear();
    seen_.clear();
    // What a holder killed here left in the shared temporary directory.
    QFile::remove(temporaryLock_);
    // Give back what a test took away, so the directory can be removed.
    ::chmod(QFile::encodeName(notes_).constData(), 0700);
    // Comes last, after the helpers have ended and the notes directory is accessible again, since
    // this deletes the tree.
    scratch_.reset();
}

// Starts a helper and returns without waiting for it; a failure to start shows up later, in the
// caller's own wait. The object stays owned by children_ until cleanup().
QProcess &TestSingleInstance::start(
    const QStringList &arguments, const QProcessEnvironment &environment)
{
    auto child = std::make_unique<QProcess>();
    child->setProcessEnvironment(environment);
    // The helper's complaints go to the test log and its standard output stays free for the words
    // the tests compare. A test that has to read the error output makes its own QProcess, as
    // quittingInstanceSaysSo() does.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QStringLiteral(PEMBLET_INSTANCE_CLIENT), arguments);
    children_.push_back(std::move(child));
    // Adds the buffer that belongs to the child just appended, at the same index.
    seen_.emplace_back();
    return *children_.back();
}

// Reading from a QProcess consumes its output, so what was read is gathered in seen_. A test can
// therefore wait for "primary" and later for another line of the same child, and get both back.
// Waiting here blocks the test's event loop, so it suits helpers that do not need a server in this
// process.
QByteArray TestSingleInstance::waitForLine(QProcess &child, const QByteArray &line)
{
    // Found by address, as the caller holds a reference and no index.
    QByteArray *seen = nullptr;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == &child)
            seen = &seen_[i];
    }
    // A process that start() did not make has no buffer, and the wait ends at once.
    if (!seen)
        return {};
    QDeadlineTimer deadline(childTimeoutMs);
    // The comparison is with whole lines: "reopen" is not found in a line that merely contains it.
    while (!seen->split('\n').contains(line) && !deadline.hasExpired()) {
        // A child that has ended will print nothing more, so there is no point in waiting for the
        // deadline. The check for unread bytes keeps the last output of a child that printed and
        // ended at once.
        if (child.state() == QProcess::NotRunning && child.bytesAvailable() == 0)
            break;
        // Short waits let the loop look at the child's state and at the deadline again every 10
        // ms, also when nothing arrives.
        child.waitForReadyRead(10);
        *seen += child.readAllStandardOutput();
    }
    // The full output is returned and not just the line, so that callers can count lines or
    // compare their order.
    return seen->split('\n').contains(line) ? *seen : QByteArray();
}

// The plain case the other tests build on: no holder, no leftovers, default places and patience.
void TestSingleInstance::firstClaimIsPrimary()
{
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen);
    QCOMPARE(outcomeName(claim.outcome), "primary");
    QVERIFY(claim.message.empty());
    QVERIFY(claim.lock && claim.lock->isLocked());
    // The order matters as well as the contents. If starts took the two locks in different orders,
    // two of them could each hold one and block the other.
    QCOMPARE(claim.lock->paths(), QStringList({temporaryLock_, runtimeLock_}));
    for (const QString &path : {temporaryLock_, runtimeLock_})
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    // Hidden entries are listed too, so a dot file would be noticed: a claim must leave nothing in
    // the notes directory.
    QCOMPARE(QDir(notes_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());
    // With a usable runtime directory the socket goes there, next to the second lock.
    QCOMPARE(QFileInfo(claim.socketPath).path(), runtime_);
}

void TestSingleInstance::secondStartHandsOver_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("reopens");
    // Both requests are answered alike; they differ in whether the running instance emits
    // reopenRequested.
    QTest::newRow("reopen: one new note") << QStringLiteral("reopen") << 1;
    QTest::newRow("restore: nothing changes") << QStringLiteral("restore") << 0;
}

void TestSingleInstance::secondStartHandsOver()
{
    QFETCH(QString, request);
    QFETCH(int, reopens);
    // The claim has to live as long as the server. Its lock is what makes the second start look
    // for a running instance instead of becoming one.
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen);
    QCOMPARE(outcomeName(claim.outcome), "primary");
    InstanceServer server(claim.socketPath);
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.deliverRequests();
    QSignalSpy reopened(&server, &InstanceServer::reopenRequested);

    QProcess &second = start({QStringLiteral("claim"), notes_, request});
    // QTRY_COMPARE_WITH_TIMEOUT runs the event loop while it waits, and the server in this process
    // needs that to accept and answer. A blocking waitForFinished() would leave the second start
    // without a reply.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, childTimeoutMs);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("handed-over"));
    // The answer comes after the request was carried out, so the count is final here.
    QCOMPARE(reopened.count(), reopens);
    // Handing over must not cost the first instance its lock.
    QVERIFY(claim.lock->isLocked());
}

void TestSingleInstance::quittingInstanceSaysSo_data()
{
    QTest::addColumn<bool>("freesLock");
    // The lock comes free after 8 s, so the waiting start has to end up as the primary one.
    QTest::newRow("ends after a while: the start goes on") << true;
    QTest::newRow("does not end: the start says why") << false;
}

// An instance on its way out (quitting, or a login start that found nothing) carries out no
// request and says so; a later start then waits for its lock, longer than for a holder that
// does not answer, and says what held it up when the lock does not come.
void TestSingleInstance::quittingInstanceSaysSo()
{
    QFETCH(bool, freesLock);
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen);
    QCOMPARE(outcomeName(claim.outcome), "primary");
    InstanceServer server(claim.socketPath);
    // Set before listen(), so there is no moment in which a request could meet a server that does
    // not yet know it is quitting.
    server.setQuitting([] { return true; });
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.deliverRequests();
    QSignalSpy reopened(&server, &InstanceServer::reopenRequested);

    // The helper's "send" mode shows the raw reply, so both requests can be checked on the wire
    // before a whole start is tried below.
    for (const QString &request : {QStringLiteral("reopen\n"), QStringLiteral("restore\n")}) {
        QProcess &client = start({QStringLiteral("send"), claim.socketPath, request});
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QProcess::NotRunning, childTimeoutMs);
        QCOMPARE(client.readAllStandardOutput(), QByteArray("quitting\n"));
    }
    QCOMPARE(reopened.count(), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the row whose lock stays held gets this setting, so that its start gives up well within
    // childTimeoutMs. The other row keeps the ordinary patience, since that is what it tests.
    if (!freesLock)
        environment.insert(QStringLiteral("PEMBLET_TEST_QUIT_PATIENCE_MS"), QStringLiteral("500"));
    // Made here and not by start(), which forwards the error output: this test has to read what
    // the start says about its failure.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(PEMBLET_INSTANCE_CLIENT),
        {QStringLiteral("claim"), notes_, QStringLiteral("reopen")});
    QVERIFY(second.waitForStarted());
    // The server is the context object of the timer, so a timer still pending when the test
    // returns early is dropped with it. The claim was declared before the server and is destroyed
    // after it, so the references in the lambda stay good for as long as it can run.
    if (freesLock) {
        // Later than a start waits for a holder that hangs up on it, within a quitting one's
        // patience.
        QTimer::singleShot(8000, &server, [&] {
            // The socket is closed before the lock is given up, so that whoever gets the lock does
            // not meet the former holder's server.
            server.close();
            claim.lock->unlock();
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, childTimeoutMs);
    const QByteArray said = second.readAllStandardError();
    if (freesLock) {
        QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("primary"));
    } else {
        QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("failed"));
        // Both halves matter to the user: the reason for the failure, and that trying again may
        // help.
        QVERIFY2(said.contains("is quitting") && said.contains("try again in a moment"),
            said.constData());
    }
    // Counted again after the second start, whose reopen request must not have been carried out
    // while it waited for the lock.
    QCOMPARE(reopened.count(), 0);
}

// The first row leaves real locks behind; the other three write a lock file whose contents give it
// away in different ways.
void TestSingleInstance::staleLockIsTakenAtOnce_data()
{
    QTest::addColumn<QString>("leftBy");
    QTest::newRow("a holder killed with SIGKILL") << QStringLiteral("killed");
    QTest::newRow("a lock file naming a dead process") << QStringLiteral("dead pid");
    QTest::newRow("a PID now used by another program") << QStringLiteral("reused pid");
    QTest::newRow("a lock file from an earlier boot") << QStringLiteral("earlier boot");
}

void TestSingleInstance::staleLockIsTakenAtOnce()
{
    QFETCH(QString, leftBy);
    // The written lock files go into the runtime directory, the second place a claim locks. The
    // killed holder leaves its locks in both places.
    const QString lockPath = runtimeLock_;
    if (leftBy == QStringLiteral("killed")) {
        // The line "primary" shows that the helper has its locks, so the kill below cannot come
        // too early.
        QProcess &holder = start({QStringLiteral("hold"), notes_});
        QVERIFY(!waitForLine(holder, "primary").isEmpty());
        // SIGKILL gives the holder no chance to remove its lock files.
        holder.kill();
        QVERIFY(holder.waitForFinished(childTimeoutMs));
    } else if (leftBy == QStringLiteral("dead pid")) {
        // Any short-lived process will do, as just its PID is wanted. Sending to a socket that
        // does not exist makes the helper end by itself.
        QProcess &finished
            = start({QStringLiteral("send"), scratch_->filePath(QStringLiteral("none")), {}});
        QVERIFY(finished.waitForStarted());
        // Read while the process is known to have started, because QProcess forgets the PID once
        // the process has finished.
        const qint64 pid = finished.processId();
        // Waiting also reaps the child. Until then its PID would still exist and the lock would
        // not name a dead process.
        QVERIFY(finished.waitForFinished(childTimeoutMs));
        QVERIFY(writeLockFile(lockPath, pid, QStringLiteral("pemblet"), QSysInfo::bootUniqueId()));
    } else if (leftBy == QStringLiteral("reused pid")) {
        // This test's own PID is certainly alive, but the program behind it is not called
        // "pemblet", as if the number had been given out again.
        QVERIFY(writeLockFile(lockPath, QCoreApplication::applicationPid(),
            QStringLiteral("pemblet"), QSysInfo::bootUniqueId()));
    } else {
        // PID and program name both fit this running process, which leaves the boot id as the one
        // thing that tells the lock is old.
        QVERIFY(writeLockFile(lockPath, QCoreApplication::applicationPid(), ownProgramName(),
            QByteArrayLiteral("00000000-0000-0000-0000-000000000000")));
    }
    // Guards the test itself: without a leftover lock file the claim below would succeed and prove
    // nothing.
    QVERIFY(QFileInfo::exists(lockPath));

    // No patience at all: only a lock that is recognised as stale right away can be taken.
    const InstanceClaim claim = claimInstance(
        notes_, InstanceRequest::Reopen, socketPlacesFromEnvironment(), {0ms, 500ms});
    QCOMPARE(outcomeName(claim.outcome), "primary");
    // Being primary is not enough: both files have to name this process now, so that a later start
    // sees the right holder.
    for (const QString &path : {temporaryLock_, runtimeLock_}) {
        qint64 pid = 0;
        QVERIFY(QLockFile(path).getLockInfo(&pid, nullptr, nullptr));
        QCOMPARE(pid, QCoreApplication::applicationPid());
    }
}

void TestSingleInstance::lockThatCannotBeTakenSaysWhatToRemove_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("said");
    // The second column is the part of the message that explains this obstacle. That it also says
    // what to remove is checked for all rows alike.
    QTest::newRow("a directory") << QStringLiteral("directory") << QStringLiteral("is a directory");
    QTest::newRow("another computer's")
        << QStringLiteral("other host") << QStringLiteral("on the computer \"elsewhere\"");
    QTest::newRow("root's, naming a process that is gone") << QStringLiteral(
        "root's") << QStringLiteral("names process 999999, which is gone, but it belongs to root");
}

void TestSingleInstance::lockThatCannotBeTakenSaysWhatToRemove()
{
    QFETCH(QString, lock);
    QFETCH(QString, said);
    // A copy and not a constant, since the row with root's lock computes the path again as another
    // user.
    QString lockPath = runtimeLock_;
    bool asNobody = false;
    // The scratch directory's own mode may keep that user out of it.
    const auto scratch = QFile::encodeName(scratch_->path());
    if (lock == QStringLiteral("directory")) {
        // No lock file can be created where a directory has the name, and the claim must not
        // delete the directory to make room.
        QVERIFY(QDir().mkdir(lockPath));
    } else if (lock == QStringLiteral("root's")) {
        // Left by a Pemblet that root ran with the user's environment; the user may not take it
        // over. Its name is the one the user's start looks for.
        if (!isRoot())
            QSKIP("needs root to leave a lock of root's to another user");
        // Both directories are handed to nobody. Otherwise they would be another user's places for
        // the start below, and it would not look for its lock there.
        QCOMPARE(::chown(QFile::encodeName(notes_).constData(), nobody, nobody), 0);
        QCOMPARE(::chown(QFile::encodeName(runtime_).constData(), nobody, nobody), 0);
        // Execute permission without read lets nobody pass through the scratch directory to the
        // two directories inside, which is all the start needs.
        QCOMPARE(::chmod(scratch.constData(), 0711), 0);
        // seteuid() changes just the effective user, so the process can return to root afterwards.
        // The name is computed in between, as the user whose start will look for it.
        QVERIFY(::seteuid(nobody) == 0);
        lockPath = lockIn(runtime_, notes_);
        QVERIFY(::seteuid(0) == 0);
        // Written after the return to root, so the file belongs to root although the directory
        // around it belongs to nobody.
        QVERIFY(
            writeLockFile(lockPath, 999999, QStringLiteral("pemblet"), QSysInfo::bootUniqueId()));
        // Readable for others whatever the umask is, so that the start can read the PID and tell
        // the user that the process is gone.
        QCOMPARE(::chmod(QFile::encodeName(lockPath).constData(), 0644), 0);
        asNobody = true;
    } else {
        // A shared home: Pemblet on another computer, whose processes this one cannot see.
        QFile file(lockPath);
        // The host name "elsewhere" is what counts here. Whether process 4242 exists on this
        // computer says nothing about one on another.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("4242\npemblet\nelsewhere\n\n\n") > 0);
    }
    if (asNobody)
        QVERIFY(::seteuid(nobody) == 0);
    // The first duration limits how long a start tries to get the lock or reach its holder, the
    // second how long it waits for an answer once it has asked. Short values keep a claim that is
    // bound to fail quick.
    const InstanceClaim claim = claimInstance(
        notes_, InstanceRequest::Reopen, socketPlacesFromEnvironment(), {300ms, 500ms});
    if (asNobody) {
        // Root is restored before the first check of the result. A failed QCOMPARE leaves the
        // function at once, and the process would go on as nobody through cleanup() and the tests
        // after it.
        QVERIFY(::seteuid(0) == 0);
        QCOMPARE(::chmod(scratch.constData(), 0700), 0);
    }
    QCOMPARE(outcomeName(claim.outcome), "failed");
    const QString message = QString::fromStdString(claim.message);
    QVERIFY2(message.contains(said), qPrintable(message));
    // The advice is useful only with the full path, so both the word and the path have to be
    // there.
    QVERIFY2(message.contains(QStringLiteral("remove"), Qt::CaseInsensitive)
            && message.contains(lockPath),
        qPrintable(message));
    // The start may tell the user to remove the obstacle but must leave it in place itself.
    QVERIFY(QFileInfo::exists(lockPath));
}

void TestSingleInstance::liveHolderKeepsItsLockHoweverOld()
{
    // The helper's "hold" mode takes the locks without listening, so the claim has nobody to hand
    // its request to and can be stopped by the lock alone.
    QProcess &holder = start({QStringLiteral("hold"), notes_});
    QVERIFY(!waitForLine(holder, "primary").isEmpty());
    // An hour old: QLockFile's default of 30 s would call it stale.
    const QString lockPath = temporaryLock_;
    // The two values are the access and the modification time. QLockFile judges age by the
    // modification time, so this simulates a session of an hour without waiting for one.
    const timeval anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    QCOMPARE(::utimes(QFile::encodeName(lockPath).constData(), anHourAgo), 0);

    const InstanceClaim claim = claimInstance(
        notes_, InstanceRequest::Reopen, socketPlacesFromEnvironment(), {300ms, 500ms});
    QCOMPARE(outcomeName(claim.outcome), "failed");
    // A failed claim carries no lock object, so a caller cannot mistake it for a held one.
    QVERIFY(!claim.lock);
    const QString message = QString::fromStdString(claim.message);
    QVERIFY2(message.contains(lockPath), qPrintable(message));
    // The PID lets the user find the process that is in the way.
    QVERIFY2(message.contains(QString::number(holder.processId())), qPrintable(message));
    // The failed start must have disturbed neither the holder nor its lock file.
    QCOMPARE(holder.state(), QProcess::Running);
    QVERIFY(QFileInfo::exists(lockPath));
}

// The %1 in the expected texts is filled in with the socket path by the test, as the path is not
// known yet when the rows are made.
void TestSingleInstance::failedStartSaysWhatItFound_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("said");
    QTest::newRow("no socket anywhere")
        << QStringLiteral("no socket") << QStringLiteral("has no socket at %1");
    QTest::newRow("a socket nobody listens on")
        << QStringLiteral("dead socket") << QStringLiteral("does not listen on %1");
    QTest::newRow("a stopped listener")
        << QStringLiteral("stopped") << QStringLiteral("does not answer on %1");
}

// A holder that has held its lock for an hour is not launching any more: a start that finds no
// listener fails at once, however long it would wait for one that is still launching.
void TestSingleInstance::failedStartSaysWhatItFound()
{
    QFETCH(QString, holder);
    QFETCH(QString, said);
    const bool stopped = holder == QStringLiteral("stopped");
    // "serve" listens after taking the lock and "hold" does not. Each prints its word when it has
    // got there, which is what the next line waits for.
    QProcess &child = stopped ? start({QStringLiteral("serve"), notes_, QStringLiteral("0")})
                              : start({QStringLiteral("hold"), notes_});
    QVERIFY(!waitForLine(child, stopped ? "listening" : "primary").isEmpty());
    const QString lockPath = temporaryLock_;
    const timeval anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    // The age of the lock is how a start can tell a holder that is still launching from one that
    // should have been listening long ago.
    QCOMPARE(::utimes(QFile::encodeName(lockPath).constData(), anHourAgo), 0);
    // The lock's file name without ".lock", in the runtime directory, where init() sends both
    // sides.
    const QString socket = runtime_ + QLatin1Char('/') + instanceSocketName(notes_);
    // A bound socket that nobody listens on refuses connections, so the start finds a file but no
    // listener behind it.
    if (holder == QStringLiteral("dead socket"))
        QVERIFY(leaveDeadSocket(socket));
    // The kernel still queues connections for a stopped process, so the start can connect and send
    // and then gets no answer. That is a different failure from a refused connection.
    if (stopped)
        QCOMPARE(::kill(static_cast<pid_t>(child.processId()), SIGSTOP), 0);

    // A stopped listener is given its time; for the others an hour would be waited in vain.
    const ClaimPatience patience{stopped ? 300ms : std::chrono::milliseconds(1h), 500ms};
    // The claim runs in a thread of its own so that the test can notice when it takes too long.
    // The references it captures stay valid because pending.get() is called before this function
    // returns.
    auto pending = std::async(std::launch::async, [&] {
        return claimInstance(
            notes_, InstanceRequest::Reopen, socketPlacesFromEnvironment(), patience);
    });
    const bool prompt
        = pending.wait_for(std::chrono::milliseconds(childTimeoutMs)) == std::future_status::ready;
    // A claim still waiting has up to an hour to go, and pending.get() would wait with it. Killing
    // the holder frees the lock and lets the claim finish.
    if (!prompt) {
        // Ends the claim: the lock is free once the holder is gone.
        child.kill();
        child.waitForFinished();
    }
    // Collected before any check, so that a failure cannot leave the function while the claim is
    // still running.
    const InstanceClaim claim = pending.get();
    if (stopped)
        QCOMPARE(::kill(static_cast<pid_t>(child.processId()), SIGCONT), 0);
    // Reported before the outcome, since a late claim also has a misleading outcome: it got the
    // lock from the holder killed above.
    QVERIFY2(prompt, "the start waited for a listener of a holder that stopped launching long ago");
    QCOMPARE(outcomeName(claim.outcome), "failed");
    const QString message = QString::fromStdString(claim.message);
    // The message has to name the holder and its PID, what was found at the socket path, and the
    // lock file to remove. A missing part is printed with the message, so a failure shows which
    // one it was.
    for (const QString &part : {QStringLiteral("the notes in %1 are held by process %2")
                                    .arg(notes_, QString::number(child.processId())),
             said.arg(socket), QStringLiteral("remove %1").arg(lockPath)})
        QVERIFY2(message.contains(part), qPrintable(message + QStringLiteral("\nlacks: ") + part));
}

void TestSingleInstance::lockThatNobodyHoldsIsRecovered()
{
    // It names a live process of the right name, yet no process keeps the file locked.
    const QString lockPath = runtimeLock_;
    // Judged by its contents alone this lock is in use: the process exists, has the right program
    // name and belongs to this boot. Just the absence of a kernel lock shows that nobody holds it.
    QVERIFY(writeLockFile(
        lockPath, QCoreApplication::applicationPid(), ownProgramName(), QSysInfo::bootUniqueId()));
    const InstanceClaim claim = claimInstance(
        notes_, InstanceRequest::Reopen, socketPlacesFromEnvironment(), {300ms, 500ms});
    // The claim must find this out within the 300 ms given, and not report a holder that does not
    // exist.
    QCOMPARE(outcomeName(claim.outcome), "primary");
    QVERIFY(claim.lock->isLocked());
}

void TestSingleInstance::holderThatQuitsIsSucceeded()
{
    // The helper is told to hold for a limited time and is not killed here, so the claim has to
    // outlast a holder that leaves by itself.
    QProcess &holder = start({QStringLiteral("hold"), notes_, QStringLiteral("300")});
    QVERIFY(!waitForLine(holder, "primary").isEmpty());
    // Made as soon as the holder has its lock, with the default patience, so the claim meets a
    // taken lock first and has to keep trying.
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen);
    QCOMPARE(outcomeName(claim.outcome), "primary");
    QVERIFY(claim.lock->isLocked());
}

// Covers the gap between taking the lock and listening, in which a second start finds a holder but
// no socket.
void TestSingleInstance::holderThatListensLateGetsTheRequest()
{
    QProcess &holder = start({QStringLiteral("serve"), notes_, QStringLiteral("400")});
    // Waiting for "primary" and not for "listening" is what puts the claim into that gap.
    QVERIFY(!waitForLine(holder, "primary").isEmpty());
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen);
    QCOMPARE(outcomeName(claim.outcome), "handed-over");
    // The outcome tells what the start believes; this line shows that the holder received the
    // request.
    QVERIFY(!waitForLine(holder, "reopen").isEmpty());
}

void TestSingleInstance::requestsWaitForTheLaunch()
{
    QProcess &holder
        = start({QStringLiteral("launch"), notes_, QStringLiteral("700"), QStringLiteral("1000")});
    // The holder can be reached from here on, but its launch has not ended.
    QVERIFY(!waitForLine(holder, "listening").isEmpty());
    // Little time to reach the holder, plenty for its answer, which comes after its launch.
    const InstanceClaim claim = claimInstance(
        notes_, InstanceRequest::Reopen, socketPlacesFromEnvironment(), {300ms, 10s});
    QCOMPARE(outcomeName(claim.outcome), "handed-over");
    // The output contains all lines so far, so one call is enough to see what came before
    // "reopen".
    const QList<QByteArray> lines = waitForLine(holder, "reopen").split('\n');
    // This check has to come first: a missing "launched" has index -1 and would pass the
    // comparison below.
    QVERIFY(lines.contains("launched"));
    QVERIFY(lines.indexOf("launched") < lines.indexOf("reopen"));
}

void TestSingleInstance::stoppedHolderFailsTheStartAndForgetsItsRequest()
{
    QProcess &holder = start({QStringLiteral("serve"), notes_, QStringLiteral("0")});
    // The holder has to be listening before it is stopped, or the claim would fail for want of a
    // socket and would not leave a request behind.
    QVERIFY(!waitForLine(holder, "listening").isEmpty());
    QCOMPARE(::kill(static_cast<pid_t>(holder.processId()), SIGSTOP), 0);
    // Meets a listener that accepts nothing: the connection is queued by the kernel, and the 500
    // ms for an answer run out.
    const InstanceClaim claim = claimInstance(
        notes_, InstanceRequest::Reopen, socketPlacesFromEnvironment(), {300ms, 500ms});
    // Resumed before the checks, since the later start below needs a holder that runs.
    QCOMPARE(::kill(static_cast<pid_t>(holder.processId()), SIGCONT), 0);
    QCOMPARE(outcomeName(claim.outcome), "failed");
    QVERIFY(!claim.message.empty());

    // The start that gave up gets no note once the holder runs again; a later one does.
    QProcess &later = start({QStringLiteral("claim"), notes_, QStringLiteral("reopen")});
    // A second start that succeeds shows that the holder has worked through its queue, including
    // the request that was given up.
    QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, childTimeoutMs);
    QCOMPARE(later.readAllStandardOutput().trimmed(), QByteArray("handed-over"));
    // One line for two requests: the abandoned one was dropped and the later one carried out. Had
    // both counted, the user would get a new note from a start that had reported failure.
    QCOMPARE(waitForLine(holder, "reopen").split('\n').count("reopen"), 1);
}

void TestSingleInstance::holderThatQuitsDuringItsLaunchIsSucceeded()
{
    // As a login launch with nothing to restore does, after the later start's time to reach it.
    QProcess &holder = start({QStringLiteral("launch"), notes_, QStringLiteral("0"),
        QStringLiteral("800"), QStringLiteral("quit")});
    QVERIFY(!waitForLine(holder, "listening").isEmpty());
    // The short first limit has passed by the time the holder quits, so the claim must not give up
    // there. It has reached a live holder and is waiting for the answer, and when the holder goes
    // instead of answering it has to try the lock again.
    const InstanceClaim claim = claimInstance(
        notes_, InstanceRequest::Reopen, socketPlacesFromEnvironment(), {300ms, 10s});
    QCOMPARE(outcomeName(claim.outcome), "primary");
    QVERIFY(claim.lock->isLocked());
}

// Both kinds of leftover occupy the path and would make bind() fail, but just one of them is a
// socket.
void TestSingleInstance::staleSocketFileDoesNotStopListening_data()
{
    QTest::addColumn<bool>("socket");
    QTest::newRow("the socket of a crashed instance") << true;
    QTest::newRow("a plain file") << false;
}

void TestSingleInstance::staleSocketFileDoesNotStopListening()
{
    QFETCH(bool, socket);
    // The claim comes first because it tells the path, and because its lock shows that no other
    // instance owns what lies there.
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen);
    QCOMPARE(outcomeName(claim.outcome), "primary");
    if (socket) {
        // Put in place between the claim and listen(), so that the server meets it and not the
        // claim.
        QVERIFY(leaveDeadSocket(claim.socketPath));
    } else {
        QFile file(claim.socketPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    InstanceServer server(claim.socketPath);
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.deliverRequests();
    QSignalSpy reopened(&server, &InstanceServer::reopenRequested);
    // A whole second start shows that the server can be reached at the path, which the return
    // value of listen() alone would not.
    QProcess &second = start({QStringLiteral("claim"), notes_, QStringLiteral("reopen")});
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, childTimeoutMs);
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("handed-over"));
    QCOMPARE(reopened.count(), 1);
}

void TestSingleInstance::serverRemovesItsSocketFile()
{
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen);
    // Held by pointer so that the test can destroy the server and then look at the file.
    auto server = std::make_unique<InstanceServer>(claim.socketPath);
    QVERIFY2(server->listen(), qPrintable(server->errorString()));
    // Confirms that the socket was there, without which its absence afterwards would mean nothing.
    QVERIFY(S_ISSOCK(statOf(claim.socketPath).st_mode));
    server.reset();
    QVERIFY(!QFileInfo::exists(claim.socketPath));
}

// Connections queue up while no descriptor is free to accept them; once some are free again the
// server takes the next start's request.
void TestSingleInstance::serverOutlivesRunningOutOfDescriptors()
{
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen);
    QCOMPARE(outcomeName(claim.outcome), "primary");
    InstanceServer server(claim.socketPath);
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.deliverRequests();
    QSignalSpy reopened(&server, &InstanceServer::reopenRequested);

    const sockaddr_un address = unixAddress(claim.socketPath);
    std::vector<int> clients;
    // These connects succeed although the server has accepted nothing: the kernel queues them, and
    // no event loop runs in between. The clients are made before the limit is lowered, as they
    // need descriptors of their own.
    for (int i = 0; i < 20; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        clients.push_back(fd);
        QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    }
    // Room for two of them to be accepted; the third accept fails.
    rlimit previous = {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    int open = 0;
    // fcntl() with F_GETFD changes nothing and fails for a number that is not open, so the loop
    // counts the descriptors in use below 4096.
    for (int fd = 0; fd < 4096; ++fd)
        open += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    rlimit tight = previous;
    // The limit bounds descriptor numbers and not their count. With 40 open and no gaps among them
    // it becomes 42, and the numbers 40 and 41 are left. The hard limit is not touched, which
    // allows the old value to be restored.
    tight.rlim_cur = static_cast<rlim_t>(open) + 2;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Runs the event loop, so that the server accepts connections until it has no descriptor left
    // and then has time to react to the failure.
    QTest::qWait(500);
    // Closing this end frees 20 descriptors and lets the server find its accepted connections
    // closed.
    for (const int fd : clients)
        ::close(fd);
    // Restored before the helper is started below, since starting a process takes several
    // descriptors for its pipes.
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &previous), 0);

    // A server that answered the failed accept by shutting down would have taken its socket file
    // along.
    QVERIFY2(S_ISSOCK(statOf(claim.socketPath).st_mode), "the server removed its socket");
    QProcess &second = start({QStringLiteral("claim"), notes_, QStringLiteral("reopen")});
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, childTimeoutMs);
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("handed-over"));
    // The 20 clients sent nothing, so the one request comes from the second start.
    QCOMPARE(reopened.count(), 1);
}

void TestSingleInstance::abandonedRequestIsNotCarriedOut()
{
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen);
    InstanceServer server(claim.socketPath);
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.deliverRequests();
    QSignalSpy reopened(&server, &InstanceServer::reopenRequested);

    // A start that sent its request and gave up before this instance came to it.
    const sockaddr_un address = unixAddress(claim.socketPath);
    // A bare socket takes the place of the helper, so that the test can close it right after
    // sending. No event loop runs between connect() and close(), so the server cannot see the
    // request earlier.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    // The 7 bytes are the whole line with its line end. What the server finds is a complete
    // request from someone who has left, and not a broken one.
    QCOMPARE(::send(fd, "reopen\n", 7, MSG_NOSIGNAL), ssize_t(7));
    ::close(fd);

    // Connections are served in order, so once a later start is through, the first was handled.
    QProcess &later = start({QStringLiteral("claim"), notes_, QStringLiteral("reopen")});
    QTRY_COMPARE_WITH_TIMEOUT(later.state(), QProcess::NotRunning, childTimeoutMs);
    QCOMPARE(later.readAllStandardOutput().trimmed(), QByteArray("handed-over"));
    // Two requests arrived and one counts, the one whose sender was still there.
    QCOMPARE(reopened.count(), 1);
}

// A request is one of two exact words and a line end. An empty reply stands for a connection
// closed without an answer, which is how anything else is treated.
void TestSingleInstance::requestLines_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("reopens");
    QTest::newRow("reopen") << QByteArray("reopen\n") << QByteArray("ok\n") << 1;
    QTest::newRow("restore") << QByteArray("restore\n") << QByteArray("ok\n") << 0;
    // One connection carries one request, so the second line adds no second note.
    QTest::newRow("two lines: only the first counts")
        << QByteArray("reopen\nreopen\n") << QByteArray("ok\n") << 1;
    QTest::newRow("unknown word") << QByteArray("hello\n") << QByteArray() << 0;
    QTest::newRow("other letter case") << QByteArray("REOPEN\n") << QByteArray() << 0;
    // The line is compared as it came, without trimming, so the space and the carriage return
    // below each make it an unknown word.
    QTest::newRow("trailing space") << QByteArray("reopen \n") << QByteArray() << 0;
    QTest::newRow("carriage return") << QByteArray("reopen\r\n") << QByteArray() << 0;
    QTest::newRow("overlong line") << QByteArray(200, 'x') + '\n' << QByteArray() << 0;
    // Without a line end the server cannot wait for the line to be completed, so it has to give up
    // on length alone.
    QTest::newRow("overlong without line end") << QByteArray(200, 'x') << QByteArray() << 0;
    // The first line decides: a valid word after it does not rescue the connection.
    QTest::newRow("reopen after garbage") << QByteArray(100, 'x') + "\nreopen\n"
                                          << QByteArray() << 0;
}

void TestSingleInstance::requestLines()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, reply);
    QFETCH(int, reopens);
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen);
    InstanceServer server(claim.socketPath);
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.deliverRequests();
    QSignalSpy reopened(&server, &InstanceServer::reopenRequested);
    QProcess &client = start({QStringLiteral("send"), claim.socketPath, QString::fromLatin1(sent)});
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QProcess::NotRunning, childTimeoutMs);
    // Compared without trimming, as the line end is part of the reply.
    QCOMPARE(client.readAllStandardOutput(), reply);
    // The reply arrives after the request was handled, so the count needs no further wait.
    QCOMPARE(reopened.count(), reopens);
}

void TestSingleInstance::otherUsersAreDropped_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("this user") << false;
    QTest::newRow("another user") << true;
}

void TestSingleInstance::otherUsersAreDropped()
{
    QFETCH(bool, otherUser);
    if (otherUser && !isRoot())
        QSKIP("connecting as another user needs root");
    // Open the way to the socket, so that only the peer check stands between.
    QVERIFY(::chmod(QFile::encodeName(scratch_->path()).constData(), 0755) == 0);
    // Together with the mode of the scratch directory and of the socket itself, this gives another
    // user a path that file permissions do not block. If the request is still refused, the server
    // did it.
    QVERIFY(::chmod(QFile::encodeName(runtime_).constData(), 0755) == 0);
    // A path chosen here and not by a claim, as no lock is involved and the test needs nothing but
    // a server.
    const QString path = runtime_ + QStringLiteral("/open");
    InstanceServer server(path);
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.deliverRequests();
    // Connecting to a Unix socket on Linux needs write permission on its file, so the mode is
    // opened after listen() has created it.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);
    QSignalSpy reopened(&server, &InstanceServer::reopenRequested);

    // Not made by start(), which launches at once: the change of user has to be installed before
    // the process starts.
    auto client = std::make_unique<QProcess>();
    QString program = QStringLiteral(PEMBLET_INSTANCE_CLIENT);
    if (otherUser) {
        // The build tree may lie where only its owner can enter (a home of mode 0700): the other
        // user runs a copy from the scratch directory, which it can reach.
        const QString copy = scratch_->filePath(QStringLiteral("client"));
        QVERIFY(QFile::copy(program, copy));
        QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0755) == 0);
        program = copy;
        // Runs in the child between fork and exec. The group is changed first because a process
        // that has given up root may no longer change it. _exit() ends the child without running
        // the cleanup code inherited from the test, and its code 3 shows up in the exit code check
        // below.
        client->setChildProcessModifier([] {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(3);
        });
    }
    client->start(program, {QStringLiteral("send"), path, QStringLiteral("reopen\n")});
    QTRY_COMPARE_WITH_TIMEOUT(client->state(), QProcess::NotRunning, childTimeoutMs);
    // A client that was dropped ends with 0 as well, so another code means that it did not run as
    // intended and the empty output proves nothing.
    QCOMPARE(client->exitCode(), 0);
    // The row for this user shows that the setup works, so that silence in the other row comes
    // from the different user.
    QCOMPARE(client->readAllStandardOutput(), otherUser ? QByteArray() : QByteArray("ok\n"));
    QCOMPARE(reopened.count(), otherUser ? 0 : 1);
}

void TestSingleInstance::socketNameFollowsTheDirectory()
{
    const QString name = instanceSocketName(notes_);
    // "pemblet-" and 16 hexadecimal digits make 24 characters, whatever the length of the notes
    // directory's path. That fixed length is what lets a socket for a very long path fit at all.
    QVERIFY2(QRegularExpression(QStringLiteral("^pemblet-[0-9a-f]{16}$")).match(name).hasMatch(),
        qPrintable(name));
    const QString link = scratch_->filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(notes_, link));
    // A trailing slash, a dot, a detour through another directory and a symbolic link: different
    // texts for one directory, which must not give two names.
    for (const QString &spelling :
        QStringList{notes_ + QLatin1Char('/'), notes_ + QStringLiteral("/./"),
            scratch_->path() + QStringLiteral("/run/../notes"), link})
        QCOMPARE(instanceSocketName(spelling), name);
    // A name that was the same for all directories would pass the comparisons above.
    QVERIFY(instanceSocketName(runtime_) != name);
    // A bind mount shows the same directory under another path, as it finds the same lock.
    if (!isRoot())
        QSKIP("a bind mount needs root; the other paths were checked");
    const QString bound = scratch_->filePath(QStringLiteral("bound"));
    QVERIFY(QDir().mkdir(bound));
    // Here no cleaning up of the path can help, since both paths are real ones. The name has to
    // come from the directory itself.
    QVERIFY2(::mount(QFile::encodeName(notes_).constData(), QFile::encodeName(bound).constData(),
                 nullptr, MS_BIND, nullptr)
            == 0,
        std::strerror(errno));
    // Read while the mount is there and compared after it is gone, so that a failed comparison
    // cannot leave a mount in the scratch directory.
    const QString seenThere = instanceSocketName(bound);
    ::umount2(QFile::encodeName(bound).constData(), MNT_DETACH);
    QCOMPARE(seenThere, name);
}

// The first three columns are kinds for makePlace(), the last says which place has to come first.
// Read downwards, the rows disqualify the runtime directory, then the notes directory too, then
// the temporary one as well.
void TestSingleInstance::socketPlaces_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("temporary");
    QTest::addColumn<QString>("expected");
    const QString ok = QStringLiteral("ok");
    const QString absent = QStringLiteral("absent");
    QTest::newRow("runtime directory") << ok << ok << absent << QStringLiteral("runtime");
    QTest::newRow("no runtime directory")
        << QStringLiteral("unset") << ok << absent << QStringLiteral("notes");
    QTest::newRow("runtime directory open to others")
        << QStringLiteral("0755") << ok << absent << QStringLiteral("notes");
    QTest::newRow("runtime directory is a file")
        << QStringLiteral("file") << ok << absent << QStringLiteral("notes");
    QTest::newRow("runtime directory missing")
        << QStringLiteral("missing") << ok << absent << QStringLiteral("notes");
    QTest::newRow("runtime directory of another user")
        << QStringLiteral("other user") << ok << absent << QStringLiteral("notes");
    QTest::newRow("runtime directory too long for a socket")
        << QStringLiteral("long") << ok << absent << QStringLiteral("notes");
    // The group could replace a socket in a directory it may write to, so the notes directory is
    // passed over although it belongs to the user.
    QTest::newRow("notes directory writable by the group") << QStringLiteral(
        "unset") << QStringLiteral("0770") << absent << QStringLiteral("temporary");
    QTest::newRow("notes directory of another user")
        << QStringLiteral("unset") << QStringLiteral("other user") << absent
        << QStringLiteral("temporary");
    QTest::newRow("notes directory too long for a socket") << QStringLiteral(
        "unset") << QStringLiteral("long") << absent << QStringLiteral("temporary");
    // An existing directory from an earlier start is used again if it is private.
    QTest::newRow("temporary directory made before")
        << QStringLiteral("unset") << QStringLiteral("long") << ok << QStringLiteral("temporary");
    // An unsuitable directory under the expected name is refused and not repaired, and there is no
    // further place to fall back to.
    QTest::newRow("temporary directory open to others")
        << QStringLiteral("unset") << QStringLiteral("long") << QStringLiteral("0755")
        << QStringLiteral("none");
    QTest::newRow("temporary directory is a link")
        << QStringLiteral("unset") << QStringLiteral("long") << QStringLiteral("link")
        << QStringLiteral("none");
    QTest::newRow("temporary directory is a file")
        << QStringLiteral("unset") << QStringLiteral("long") << QStringLiteral("file")
        << QStringLiteral("none");
    QTest::newRow("temporary directory of another user")
        << QStringLiteral("unset") << QStringLiteral("long") << QStringLiteral("other user")
        << QStringLiteral("none");
}

void TestSingleInstance::socketPlaces()
{
    QFETCH(QString, runtime);
    QFETCH(QString, notes);
    QFETCH(QString, temporary);
    QFETCH(QString, expected);
    const QString otherUserKind = QStringLiteral("other user");
    // Skipped before anything is made, since makePlace() would fail at chown() without root.
    if ((runtime == otherUserKind || notes == otherUserKind || temporary == otherUserKind)
        && !isRoot())
        QSKIP("giving a directory to another user needs root");

    SocketPlaces places;
    // With 100 characters the directory itself is fine, but "/" and the 24 characters of the name
    // bring the socket path to at least 125, more than the 108 bytes of sun_path on Linux.
    places.runtimeDirectory = runtime == QStringLiteral("long")
        ? longPath(scratch_->filePath(QStringLiteral("run")), 100)
        : scratch_->filePath(QStringLiteral("run-") + runtime);
    // An empty string stands for an environment without XDG_RUNTIME_DIR, while "missing" keeps a
    // path at which nothing exists.
    if (runtime == QStringLiteral("unset"))
        places.runtimeDirectory.clear();
    else
        QVERIFY(makePlace(places.runtimeDirectory, runtime));

    const QString notesDirectory = notes == QStringLiteral("long")
        ? longPath(scratch_->filePath(QStringLiteral("notes-long")), 300)
        : scratch_->filePath(QStringLiteral("notes-") + notes);
    QVERIFY(makePlace(notesDirectory, notes));

    places.temporaryRoot = scratch_->filePath(QStringLiteral("tmp"));
    // The mode /tmp usually has: everybody may create entries, and the sticky bit keeps users from
    // removing each other's. The root lies in the scratch directory, so the real /tmp stays out of
    // this test.
    QVERIFY(makeDirectory(places.temporaryRoot, 01777));
    // Spelled out here so that the directory name is checked against the code and not taken from
    // it.
    const QString temporaryDirectory
        = places.temporaryRoot + QStringLiteral("/pemblet-%1").arg(::geteuid());
    QVERIFY(makePlace(temporaryDirectory, temporary));

    const QStringList paths = instanceSocketPaths(notesDirectory, places, true);
    // Holds for all paths offered and not just for the first. The comparison is strict to leave a
    // byte for the terminating NUL, and it counts encoded bytes, which can be more than
    // characters.
    for (const QString &path : paths) {
        QVERIFY2(
            QFile::encodeName(path).size() < int(sizeof(sockaddr_un::sun_path)), qPrintable(path));
        QCOMPARE(QFileInfo(path).fileName(), instanceSocketName(notesDirectory));
    }
    // The first path is the preferred one. With no path at all the directory is empty, which is
    // what the "none" rows expect.
    const QString chosen = paths.isEmpty() ? QString() : QFileInfo(paths.first()).path();
    if (expected == QStringLiteral("runtime"))
        QCOMPARE(chosen, places.runtimeDirectory);
    else if (expected == QStringLiteral("notes"))
        QCOMPARE(chosen, notesDirectory);
    else if (expected == QStringLiteral("temporary"))
        QCOMPARE(chosen, temporaryDirectory);
    else
        QCOMPARE(chosen, QString());
    // Nothing is made in the shared directory while there is a better place.
    if (temporary == QStringLiteral("absent") && expected != QStringLiteral("temporary"))
        QVERIFY(!QFileInfo::exists(temporaryDirectory));
}

void TestSingleInstance::longNotesDirectoryHandsOver_data()
{
    QTest::addColumn<bool>("runtimeDirectory");
    QTest::newRow("in the runtime directory") << true;
    QTest::newRow("in the temporary fallback") << false;
}

void TestSingleInstance::longNotesDirectoryHandsOver()
{
    QFETCH(bool, runtimeDirectory);
    // 300 characters exceed what a socket address can hold, yet stay within what the file system
    // accepts.
    const QString notesDirectory = longPath(scratch_->filePath(QStringLiteral("long")), 300);
    // Makes sure that the case is the intended one, should longPath() or the scratch path change.
    QVERIFY(notesDirectory.size() >= 300);
    QVERIFY(makeDirectory(notesDirectory, 0700));
    SocketPlaces places = socketPlacesFromEnvironment();
    places.temporaryRoot = scratch_->filePath(QStringLiteral("tmp"));
    QVERIFY(makeDirectory(places.temporaryRoot, 01777));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both sides have to lose the runtime directory: this process through places, the helper
    // through its environment. If they differed, they would look for the socket in different
    // directories.
    if (!runtimeDirectory) {
        places.runtimeDirectory.clear();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    }

    const InstanceClaim claim = claimInstance(notesDirectory, InstanceRequest::Reopen, places);
    QCOMPARE(outcomeName(claim.outcome), "primary");
    QVERIFY2(QFile::encodeName(claim.socketPath).size() < int(sizeof(sockaddr_un::sun_path)),
        qPrintable(claim.socketPath));
    // Without a runtime directory the notes directory would come next, but its path is too long,
    // so the temporary directory is left.
    QCOMPARE(QFileInfo(claim.socketPath).path(),
        runtimeDirectory ? runtime_
                         : places.temporaryRoot + QStringLiteral("/pemblet-%1").arg(::geteuid()));
    InstanceServer server(claim.socketPath);
    QVERIFY2(server.listen(), qPrintable(server.errorString()));
    server.deliverRequests();
    QSignalSpy reopened(&server, &InstanceServer::reopenRequested);
    // The temporary root is passed as an argument, because the helper cannot see the places object
    // of this process and the environment does not carry this setting.
    QProcess &second = start(
        {QStringLiteral("claim"), notesDirectory, QStringLiteral("reopen"), places.temporaryRoot},
        environment);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, childTimeoutMs);
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("handed-over"));
    QCOMPARE(reopened.count(), 1);
}

void TestSingleInstance::socketAndDirectoryAreOwnerOnly_data()
{
    QTest::addColumn<bool>("runtimeDirectory");
    QTest::newRow("runtime directory") << true;
    QTest::newRow("temporary fallback, made under umask 0") << false;
}

void TestSingleInstance::socketAndDirectoryAreOwnerOnly()
{
    QFETCH(bool, runtimeDirectory);
    SocketPlaces places = socketPlacesFromEnvironment();
    places.temporaryRoot = scratch_->filePath(QStringLiteral("tmp"));
    QVERIFY(makeDirectory(places.temporaryRoot, 01777));
    QString notesDirectory = notes_;
    if (!runtimeDirectory) {
        places.runtimeDirectory.clear();
        // The long path rules out the notes directory, which would otherwise be chosen before the
        // temporary one.
        notesDirectory = longPath(scratch_->filePath(QStringLiteral("long")), 300);
        QVERIFY(makeDirectory(notesDirectory, 0700));
    }
    // With an empty umask nothing is masked, so modes that come out private were set by the code
    // and do not come from the user's settings. The umask belongs to the whole process and is put
    // back before the first check, which could leave the function.
    const mode_t previous = ::umask(0);
    const InstanceClaim claim = claimInstance(notesDirectory, InstanceRequest::Reopen, places);
    InstanceServer server(claim.socketPath);
    const bool listening = server.listen();
    ::umask(previous);
    QVERIFY2(listening, qPrintable(server.errorString()));

    const struct stat socket = statOf(claim.socketPath);
    QVERIFY(S_ISSOCK(socket.st_mode));
    // No bit for group or others may be set; which bits the owner has is left open.
    QCOMPARE(socket.st_mode & 077, mode_t(0));
    QCOMPARE(socket.st_uid, ::geteuid());
    const QString directory = QFileInfo(claim.socketPath).path();
    // The directory is checked as well as the socket. It is what keeps others from reaching or
    // replacing the file inside.
    QCOMPARE(permissionsOf(directory), mode_t(0700));
    QCOMPARE(statOf(directory).st_uid, ::geteuid());
}

void TestSingleInstance::temporaryDirectoryIsPrivateWhateverTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 000") << 0;
    QTest::newRow("umask 022") << 022;
    // The hard case: 0700 under umask 0277 leaves 0500, a directory in which its own owner cannot
    // create a socket. The mode passed to mkdir() is therefore not enough.
    QTest::newRow("umask 277, no owner write") << 0277;
}

void TestSingleInstance::temporaryDirectoryIsPrivateWhateverTheUmask()
{
    QFETCH(int, mask);
    // The runtime directory stays empty here and the notes path is too long for a socket, so the
    // temporary directory is the single candidate.
    SocketPlaces places;
    places.temporaryRoot = scratch_->filePath(QStringLiteral("tmp"));
    QVERIFY(makeDirectory(places.temporaryRoot, 01777));
    const QString notesDirectory = longPath(scratch_->filePath(QStringLiteral("long")), 300);
    QVERIFY(makeDirectory(notesDirectory, 0700));
    // Covers just the call that makes the directory, since the directories of the test itself need
    // their ordinary modes.
    const mode_t previous = ::umask(static_cast<mode_t>(mask));
    const QStringList paths = instanceSocketPaths(notesDirectory, places, true);
    ::umask(previous);
    const QString directory = places.temporaryRoot + QStringLiteral("/pemblet-%1").arg(::geteuid());
    // Exactly one path, so an unusable place must not be listed behind a usable one either.
    QCOMPARE(paths, QStringList{directory + QLatin1Char('/') + instanceSocketName(notesDirectory)});
    QCOMPARE(permissionsOf(directory), mode_t(0700));
}

void TestSingleInstance::answerFromAnotherUserIsNotTrusted_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("this user answers") << false;
    QTest::newRow("another user answers") << true;
}

void TestSingleInstance::answerFromAnotherUserIsNotTrusted()
{
    QFETCH(bool, otherUser);
    if (otherUser && !isRoot())
        QSKIP("listening as another user needs root");
    // The helper holds the lock and leaves its socket path free for the listener made below.
    QProcess &holder = start({QStringLiteral("hold"), notes_});
    QVERIFY(!waitForLine(holder, "primary").isEmpty());

    // A server that says ok to anything, at the holder's socket path. The kernel records the
    // credentials of the listen() call, so listening under another effective uid is enough.
    const QString path = instanceSocketPaths(notes_, socketPlacesFromEnvironment(), false).value(0);
    // Confirms that the listener will stand where the claim looks first.
    QCOMPARE(QFileInfo(path).path(), runtime_);
    const sockaddr_un address = unixAddress(path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Bound before the change of user, as nobody could not create a file in the private runtime
    // directory.
    QVERIFY(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
    if (otherUser)
        QVERIFY(::seteuid(nobody) == 0);
    // The result is kept and checked after the return to root, so that a failure cannot leave the
    // test running as nobody.
    const int listened = ::listen(listener, 4);
    if (otherUser)
        QVERIFY(::seteuid(0) == 0);
    QCOMPARE(listened, 0);
    std::atomic<bool> stop = false;
    // A thread has to answer because claimInstance() blocks this one until it has its outcome.
    std::thread yesMan([listener, &stop] {
        pollfd incoming = {listener, POLLIN, 0};
        while (!stop) {
            // The 20 ms limit brings the loop back to look at stop even if nobody connects;
            // without it join() could wait forever.
            if (::poll(&incoming, 1, 20) <= 0)
                continue;
            // The reply goes out without reading the request, so nothing but the identity of the
            // answering user differs between the two rows.
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection >= 0) {
                ::send(connection, "ok\n", 3, MSG_NOSIGNAL);
                ::close(connection);
            }
        }
    });

    const InstanceClaim claim = claimInstance(
        notes_, InstanceRequest::Reopen, socketPlacesFromEnvironment(), {300ms, 500ms});
    // The thread is ended before the check, which may leave the function: destroying a std::thread
    // that can still be joined terminates the program. The listener is closed after the join, when
    // the thread no longer polls it.
    stop = true;
    yesMan.join();
    ::close(listener);
    // The same "ok" counts from this user and must not count from another. Taking it for an answer
    // would lose the request without anyone noticing, so the start has to fail on the held lock
    // instead.
    QCOMPARE(outcomeName(claim.outcome), otherUser ? "failed" : "handed-over");
}

// Unlike the socket, which goes to the first suitable place, the lock is taken in all suitable
// ones. The expected list therefore has up to two entries, in the order they are taken.
void TestSingleInstance::lockPlaces_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("temporary");
    QTest::addColumn<QStringList>("expected");
    const QString ok = QStringLiteral("ok");
    const QString absent = QStringLiteral("absent");
    const QString runtime = QStringLiteral("runtime");
    const QString temporary = QStringLiteral("temporary");
    QTest::newRow("both") << ok << absent << QStringList{temporary, runtime};
    QTest::newRow("temporary directory made before") << ok << ok << QStringList{temporary, runtime};
    // A start without XDG_RUNTIME_DIR still meets one that has it, because both take the temporary
    // lock.
    QTest::newRow("no runtime directory")
        << QStringLiteral("unset") << absent << QStringList{temporary};
    QTest::newRow("runtime directory open to others")
        << QStringLiteral("0755") << absent << QStringList{temporary};
    QTest::newRow("runtime directory missing")
        << QStringLiteral("missing") << absent << QStringList{temporary};
    QTest::newRow("runtime directory of another user")
        << QStringLiteral("other user") << absent << QStringList{temporary};
    // An unsuitable temporary directory does not stop the start while the runtime directory can
    // carry a lock.
    QTest::newRow("temporary directory open to others")
        << ok << QStringLiteral("0755") << QStringList{runtime};
    QTest::newRow("temporary directory is a link")
        << ok << QStringLiteral("link") << QStringList{runtime};
    QTest::newRow("temporary directory of another user")
        << ok << QStringLiteral("other user") << QStringList{runtime};
    QTest::newRow("no place at all: unguarded")
        << QStringLiteral("unset") << QStringLiteral("file") << QStringList();
}

// The lock lies in the user's own directories outside the notes directory: the temporary one,
// which every start finds whatever its environment, and the runtime directory. Without either a
// start goes on unguarded, and says so.
void TestSingleInstance::lockPlaces()
{
    QFETCH(QString, runtime);
    QFETCH(QString, temporary);
    QFETCH(QStringList, expected);
    const QString otherUserKind = QStringLiteral("other user");
    if ((runtime == otherUserKind || temporary == otherUserKind) && !isRoot())
        QSKIP("giving a directory to another user needs root");
    SocketPlaces places;
    places.runtimeDirectory = scratch_->filePath(QStringLiteral("run-") + runtime);
    if (runtime == QStringLiteral("unset"))
        places.runtimeDirectory.clear();
    else
        QVERIFY(makePlace(places.runtimeDirectory, runtime));
    places.temporaryRoot = scratch_->filePath(QStringLiteral("tmp"));
    QVERIFY(makeDirectory(places.temporaryRoot, 01777));
    const QString temporaryPlace = userTemporaryDirectory(places.temporaryRoot);
    QVERIFY(makePlace(temporaryPlace, temporary));

    QStringList locks;
    // Turns the words of the row into lock paths, keeping their order, which the next comparison
    // checks too.
    for (const QString &place : expected)
        locks.append(lockIn(
            place == QStringLiteral("runtime") ? places.runtimeDirectory : temporaryPlace, notes_));
    // Asked before the claim is made, so the paths have to be right whether or not the files exist
    // yet.
    QCOMPARE(instanceLockPaths(notes_, places), locks);

    // As in the socket test, an empty umask shows that the private mode below comes from the code.
    const mode_t previous = ::umask(0);
    const InstanceClaim claim = claimInstance(notes_, InstanceRequest::Reopen, places);
    ::umask(previous);
    // The start may go on without a lock but offers no socket either. The outcome "unguarded"
    // tells it apart from a failure, and the message explains why nothing protects the notes.
    if (locks.isEmpty()) {
        QCOMPARE(outcomeName(claim.outcome), "unguarded");
        QVERIFY(!claim.lock);
        QVERIFY(claim.socketPath.isEmpty());
        const QString message = QString::fromStdString(claim.message);
        QVERIFY2(message.startsWith(
                     QStringLiteral("pemblet: warning: cannot lock the notes in ") + notes_)
                && message.contains(QStringLiteral("no private directory")),
            qPrintable(message));
    } else {
        QCOMPARE(outcomeName(claim.outcome), "primary");
        for (const QString &lock : locks) {
            QVERIFY2(QFileInfo(lock).isFile(), qPrintable(lock));
            // A lock that belongs to this user can be taken over by the user's next start if this
            // one dies.
            QCOMPARE(statOf(lock).st_uid, ::geteuid());
        }
        if (expected.contains(QStringLiteral("temporary")))
            QCOMPARE(permissionsOf(temporaryPlace), mode_t(0700));
    }
    // Whatever places were available, the notes directory must not have been used for a lock.
    QVERIFY(!QFileInfo::exists(notes_ + QStringLiteral("/pemblet.lock")));
}

void TestSingleInstance::lockInTheNotesDirectoryIsLeftAlone_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("live");
    // A sync tool brought it: it names the other computer and a process of its own.
    QTest::newRow("another computer's") << QStringLiteral("laptop") << true;
    // An older Pemblet on this computer kept its lock there; it names a process that is gone.
    QTest::newRow("an older version's, left here") << QString() << false;
}

// A pemblet.lock in the notes directory, from another computer through a sync tool or from an
// older Pemblet, neither stops a start nor is taken or removed, also when the start ends.
void TestSingleInstance::lockInTheNotesDirectoryIsLeftAlone()
{
    QFETCH(QString, host);
    QFETCH(bool, live);
    // The plain name an older lock had, beside which the current names with their 16 digits have
    // nothing in common but the beginning.
    const QString synced = notes_ + QStringLiteral("/pemblet.lock");
    QProcess &finished
        = start({QStringLiteral("send"), scratch_->filePath(QStringLiteral("none")), {}});
    QVERIFY(finished.waitForFinished(childTimeoutMs));
    const qint64 pid = live ? QCoreApplication::applicationPid() : finished.processId();
    {
        // The block closes the file, so that its contents are on disk before they are read back
        // and before the claim looks around.
        QFile file(synced);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty host in the row stands for this computer. The machine and boot ids are left
        // blank.
        const QByteArray contents = QByteArray::number(pid) + "\npemblet\n"
            + (host.isEmpty() ? QSysInfo::machineHostName() : host).toUtf8() + "\n\n\n";
        QCOMPARE(file.write(contents), contents.size());
    }
    const QByteArray before = fileBytes(synced);

    // Held by pointer so that the test can end the claim and then look at the file once more.
    auto claim = std::make_unique<InstanceClaim>(claimInstance(
        notes_, InstanceRequest::Reopen, socketPlacesFromEnvironment(), {300ms, 500ms}));
    QCOMPARE(outcomeName(claim->outcome), "primary");
    // The foreign file is not worth a warning either, since it says nothing about who uses the
    // notes here.
    QVERIFY2(claim->message.empty(), claim->message.c_str());
    QCOMPARE(fileBytes(synced), before);
    claim.reset();
    // Releasing a claim removes its own lock files, and this one must not be among them.
    QCOMPARE(fileBytes(synced), before);
}

// The second column decides whether this start knows a runtime directory. The holder knows one in
// all rows, so the rows without it check that differing environments still meet.
void TestSingleInstance::otherPathsToTheNotesShareTheLock_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("runtimeDirectory");
    QTest::newRow("a link to it") << QStringLiteral("link") << true;
    QTest::newRow("a link to it, without XDG_RUNTIME_DIR") << QStringLiteral("link") << false;
    QTest::newRow("a bind mount of it") << QStringLiteral("bound") << true;
    QTest::newRow("itself, without XDG_RUNTIME_DIR") << QStringLiteral("itself") << false;
}

// Two Pemblets on one computer never share a notes directory, through whichever path each reaches
// it, and whether or not their environments name a runtime directory: the lock they both take is
// named by the directory's device and inode and lies in the same temporary directory.
void TestSingleInstance::otherPathsToTheNotesShareTheLock()
{
    QFETCH(QString, path);
    QFETCH(bool, runtimeDirectory);
    QString other = notes_;
    if (path == QStringLiteral("link")) {
        other = scratch_->filePath(QStringLiteral("link"));
        // The link has another name and another parent than the notes directory, so nothing but
        // following it leads to the same lock.
        QVERIFY(QFile::link(notes_, other));
    } else if (path == QStringLiteral("bound")) {
        if (!isRoot())
            QSKIP("a bind mount needs root");
        other = scratch_->filePath(QStringLiteral("bound"));
        QVERIFY(QDir().mkdir(other));
        QVERIFY2(::mount(QFile::encodeName(notes_).constData(),
                     QFile::encodeName(other).constData(), nullptr, MS_BIND, nullptr)
                == 0,
            std::strerror(errno));
    }
    SocketPlaces places = socketPlacesFromEnvironment();
    if (!runtimeDirectory)
        places.runtimeDirectory.clear();
    // The first lock is the common one. It does not depend on the path used or on the runtime
    // directory, and it is the first to be taken, so the second start is stopped there.
    QCOMPARE(instanceLockPaths(other, places).value(0), temporaryLock_);

    // A holder that does not listen: only the lock can stop the start.
    QProcess &holder = start({QStringLiteral("hold"), notes_});
    QVERIFY(!waitForLine(holder, "primary").isEmpty());
    // No patience is needed, as the holder does not let go. With 0 ms the claim tries once and
    // reports.
    const InstanceClaim claim = claimInstance(other, InstanceRequest::Reopen, places, {0ms, 500ms});
    // Unmounted before the checks for the same reason as above: a failure must not leave a mount
    // in a directory that cleanup() is going to delete.
    if (path == QStringLiteral("bound"))
        ::umount2(QFile::encodeName(other).constData(), MNT_DETACH);
    QCOMPARE(outcomeName(claim.outcome), "failed");
    QVERIFY(!claim.lock);
    const QString message = QString::fromStdString(claim.message);
    // The message names the lock both starts share, and not one in a place that just one of them
    // uses.
    QVERIFY2(message.contains(QStringLiteral("held by process %1").arg(holder.processId()))
            && message.contains(QStringLiteral("remove ") + temporaryLock_),
        qPrintable(message));
    // The refused start must have left the first one running.
    QCOMPARE(holder.state(), QProcess::Running);
}

PEMBLET_OFFSCREEN_TEST_MAIN(TestSingleInstance)

#include "tst_singleinstance.moc"
