#include "storage/notesfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <climits>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<NotesFile::Identity> identityOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return NotesFile::Identity{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
        qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Writes all of bytes to fd; false with errno set when that fails.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        bytes.remove_prefix(std::size_t(done));
    }
    return true;
}

// Where the symbolic link at path points, as it is written; nothing when path is not a link.
std::optional<QByteArray> linkTargetOf(const QString &path)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(
        QFile::encodeName(path).constData(), target.data(), std::size_t(target.size()));
    if (length < 0)
        return std::nullopt;
    target.truncate(qsizetype(length));
    return target;
}

QString userName(uid_t uid)
{
    // The reentrant lookup: saves may run on a thread of their own.
    passwd entry = {};
    passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("user %1").arg(uid);
}

// Renames from to to unless to is taken, as one step; false with errno set otherwise.
bool renameWithoutReplacing(const QString &from, const QString &to)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
               QFile::encodeName(to).constData(), RENAME_NOREPLACE)
        == 0;
}

// Errors that come from the moment, not from the notes file: it may be perfectly good.
bool saysNothingAboutTheFile(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == EINTR || error == EIO
        || error == EAGAIN;
}

constexpr QFileDevice::Permissions ownerOnlyDirectory
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void writeToStandardError(std::string_view line)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

void emitLine(const MessageSink &sink, const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (sink)
        sink(text);
    else
        writeToStandardError(text);
}

// Exists, or is a symbolic link whose target does not: either way the name is taken.
bool nameTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString notesDirectoryFor(const std::optional<QString> &dataDirVariable,
    const QString &dataLocation, const MessageSink &warn)
{
    if (dataDirVariable) {
        // Joined to the current directory without cleaning, so the value stays as given.
        if (dataDirVariable->isEmpty())
            return QDir::currentPath();
        return QDir::current().absoluteFilePath(*dataDirVariable);
    }
    if (!dataLocation.isEmpty())
        return dataLocation + QStringLiteral("/PembletNotes");
    QString fallback = QDir::current().absoluteFilePath(QStringLiteral("PembletNotes"));
    emitLine(warn,
        QStringLiteral("pemblet: warning: no user data directory is known; the notes are kept "
                       "in %1")
            .arg(fallback));
    return fallback;
}

QString notesDirectoryFromEnvironment(const MessageSink &warn)
{
    std::optional<QString> variable;
    if (qEnvironmentVariableIsSet("PEMBLET_DATA_DIR"))
        variable = qEnvironmentVariable("PEMBLET_DATA_DIR");
    return notesDirectoryFor(variable, userDataLocation(), warn);
}

QString userDataLocation()
{
    // As the XDG base directories have it: a relative XDG_DATA_HOME is ignored, and without an
    // absolute HOME there is no user directory at all. Qt takes the one as given and makes
    // "/.local/share" of the other.
    const QString home = qEnvironmentVariable("HOME");
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome)) {
        if (!QDir::isAbsolutePath(home))
            return {};
        if (!dataHome.isEmpty())
            return home + QStringLiteral("/.local/share");
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

NotesFile::NotesFile(QString directory, MessageSink sink, Clock clock, QString fileName)
    : directory_(std::move(directory)),
      fileName_(std::move(fileName)),
      path_(directory_.endsWith(QLatin1Char('/'))
              ? QString(directory_ + fileName_)
              : QString(directory_ + QLatin1Char('/') + fileName_)),
      sink_(std::move(sink)),
      clock_(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime))
{ }

bool NotesFile::ensureDirectory() const
{
    // QDir::mkpath gives every directory it makes the umask's permissions, so the missing ones are
    // made one by one from the top.
    QStringList missing;
    // Checked at every save: no look at the working directory for a path that needs none.
    QString current = QDir::cleanPath(QDir::isAbsolutePath(directory_)
            ? directory_
            : QDir::current().absoluteFilePath(directory_));
    while (!nameTaken(current)) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            break;
        current = parent;
    }
    if (!directoryProblem().isEmpty())
        return false;
    const QDir root;
    for (const QString &dir : std::as_const(missing)) {
        if (root.mkdir(dir, ownerOnlyDirectory))
            QFile::setPermissions(dir, ownerOnlyDirectory); // the umask may have taken bits away
        else if (!QFileInfo(dir).isDir())
            return false;
    }
    // What was made here is this user's; a directory someone else made meanwhile may not be.
    return QFileInfo(directory_).isDir() && (missing.isEmpty() || directoryProblem().isEmpty());
}

QString NotesFile::directoryProblem() const
{
    const uid_t me = ::geteuid();
    QString current = QDir::cleanPath(QDir::current().absoluteFilePath(directory_));
    struct stat info = {};
    if (::stat(QFile::encodeName(current).constData(), &info) != 0) {
        if (errno != ENOENT)
            return QString::fromLocal8Bit(std::strerror(errno));
        // Made later, with mode 0700, inside the nearest directory that is there.
        for (;;) {
            const QString parent = QFileInfo(current).path();
            if (parent == current)
                return {};
            current = parent;
            if (::stat(QFile::encodeName(current).constData(), &info) == 0)
                break;
        }
        if (info.st_uid != me && info.st_uid != 0)
            return QStringLiteral("it would be made inside %1, which belongs to %2, not to %3")
                .arg(current, userName(info.st_uid), userName(me));
        return {};
    }
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("it is not a directory");
    if (info.st_uid != me)
        return QStringLiteral("it belongs to %1, not to %2")
            .arg(userName(info.st_uid), userName(me));
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("others can write to it (mode %1; chmod go-w makes it yours alone)")
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

NotesFileContents NotesFile::read() const
{
    using Status = NotesFileContents::Status;
    const QByteArray path = QFile::encodeName(path_);
    const auto failure = [](int error) {
        const QString reason = QString::fromLocal8Bit(std::strerror(error));
        return saysNothingAboutTheFile(error) ? NotesFileContents{Status::Unavailable, {}, reason}
                                              : NotesFileContents{Status::Unreadable, {}, reason};
    };
    // Not blocking, so that a named pipe in its place does not wait for a writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        remember();
        return {Status::Missing, {}, {}};
    }
    if (fd < 0)
        return failure(errno);
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return failure(errno);
    // Anything but a regular file (a directory, a pipe, a device) cannot hold notes.
    if (!S_ISREG(info.st_mode))
        return {Status::Unreadable, {}, QStringLiteral("not a regular file")};
    const QString tooLarge = QStringLiteral("larger than the %1 MB a notes file may be")
                                 .arg(largestNotesFile / (qint64(1024) * 1024));
    if (info.st_size > largestNotesFile)
        return {Status::Unreadable, {}, tooLarge};
    // Grown as the bytes come, never reserved from the size: a sparse file holds less than it says.
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failure(errno);
        if (count == 0)
            break;
        if (qint64(bytes.size()) + count > largestNotesFile)
            return {Status::Unreadable, {}, tooLarge};
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    remember();
    return {Status::Read, std::move(bytes), {}};
}

void NotesFile::remember() const
{
    seen_ = true;
    known_ = identityOf(path_);
    knownLink_ = linkTargetOf(path_);
}

QString NotesFile::keepBeside(
    const QString &kind, const std::function<bool(const QString &)> &keep, QString &reason) const
{
    const QString base = path_ + QLatin1Char('.') + kind + QLatin1Char('-')
        + clock_().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Neither the copy nor the renames below replace a file, so a name taken meanwhile only moves
    // on to the next number.
    for (int n = 1; n <= 10000; ++n) {
        QString candidate = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (nameTaken(candidate))
            continue;
        if (keep(candidate))
            return candidate;
        if (!nameTaken(candidate))
            return {};
    }
    reason = QStringLiteral("every name beside it is taken");
    return {};
}

bool NotesFile::keepOtherVersion(QString &reason, QString &keptCopy)
{
    // A link that was not there before is never followed: whoever can put one there could point
    // it at any file of the user's. The link itself is kept aside, and a plain file replaces it.
    if (const std::optional<QByteArray> link = linkTargetOf(path_); link && link != knownLink_) {
        const QString target = QFile::symLinkTarget(path_);
        keptCopy = keepBeside(
            QStringLiteral("conflict"),
            [&](const QString &candidate) {
                if (renameWithoutReplacing(path_, candidate))
                    return true;
                reason = QStringLiteral("a link put in its place could not be moved aside (%1)")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            },
            reason);
        if (keptCopy.isEmpty())
            return false;
        emitLine(sink_,
            QStringLiteral("pemblet: warning: the notes file %1 was replaced by a link to %2, "
                           "which is not followed; the link is kept as %3")
                .arg(path_, target, keptCopy));
        return true;
    }
    if (!seen_)
        return true;
    const std::optional<Identity> now = identityOf(path_);
    if (!now || now == known_)
        return true;
    // A copy rather than a rename keeps a link the user made in the notes file's place.
    keptCopy = keepBeside(
        QStringLiteral("conflict"),
        [&](const QString &candidate) {
            QFile file(path_);
            if (file.copy(candidate)) {
                QFile::setPermissions(candidate, ownerOnlyFile);
                return true;
            }
            reason = QStringLiteral("another program's version of it could not be kept (%1)")
                         .arg(file.errorString());
            return false;
        },
        reason);
    if (keptCopy.isEmpty())
        return false;
    emitLine(sink_,
        QStringLiteral("pemblet: warning: another program changed the notes file %1; its "
                       "version is kept as %2")
            .arg(path_, keptCopy));
    return true;
}

int NotesFile::removeStaleTemporaryFiles() const
{
    // The atomic write's temporary file is the file's name, a dot and six random letters and
    // digits, created with mode 0600; a file a user named so by hand is unlikely to match all of
    // that.
    const QRegularExpression temporaryName(QLatin1Char('^') + QRegularExpression::escape(fileName_)
        + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QDir dir(directory_);
    int removed = 0;
    for (const QFileInfo &entry :
        dir.entryInfoList({fileName_ + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden)) {
        if (!temporaryName.match(entry.fileName()).hasMatch() || entry.isSymLink())
            continue;
        if ((entry.permissions()
                & ~(ownerOnlyFile | QFileDevice::ReadUser | QFileDevice::WriteUser))
            != QFileDevice::Permissions())
            continue;
        if (QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

QString NotesFile::setAside()
{
    if (!nameTaken(path_))
        return {};
    QString reason;
    QString kept = keepBeside(
        QStringLiteral("unreadable"),
        [&](const QString &candidate) {
            QFile file(path_);
            if (file.rename(candidate))
                return true;
            reason = file.errorString();
            return false;
        },
        reason);
    if (!kept.isEmpty()) {
        remember();
        emitLine(sink_,
            QStringLiteral("pemblet: warning: the notes file %1 could not be read; it was kept "
                           "as %2")
                .arg(path_, kept));
        return kept;
    }
    protected_ = true;
    emitLine(sink_,
        QStringLiteral("pemblet: warning: the notes file %1 could not be read, nor renamed "
                       "(%2); it is left in place and notes will not be saved over it")
            .arg(path_, reason));
    return {};
}

NotesFileWrite NotesFile::write(std::string_view bytes)
{
    NotesFileWrite result;
    QString keptCopy;
    if (protected_)
        result.reason = QStringLiteral("an unreadable notes file is kept in its place");
    else if (const QString problem = directoryProblem(); !problem.isEmpty())
        result.reason = QStringLiteral("the notes directory is refused: ") + problem;
    else if (keepOtherVersion(result.reason, keptCopy))
        result = replace(bytes);
    result.keptCopy = keptCopy;
    if (result.ok)
        remember();
    if (!result.ok && !failing_)
        report(QStringLiteral("pemblet: cannot save notes to %1: %2").arg(path_, result.reason));
    else if (result.ok && failing_)
        report(QStringLiteral("pemblet: saving notes to %1 works again").arg(path_));
    failing_ = !result.ok;
    return result;
}

NotesFileWrite NotesFile::replace(std::string_view bytes) const
{
    // Done here rather than with QSaveFile, which ignores a failed fdatasync and renames the
    // file anyway, reporting success for notes that may never reach the disk.
    //
    // A link the user put in the notes file's place is followed, as far as it leads: the new
    // file replaces its target, beside it.
    QString target = path_;
    for (int hops = 0; hops < 128 && QFileInfo(target).isSymLink(); ++hops)
        target = QFileInfo(target).symLinkTarget();
    const QByteArray targetName = QFile::encodeName(target);
    // The name the start's clean-up looks for: notes.json and six letters or digits.
    QByteArray temporary = targetName + QByteArrayLiteral(".XXXXXX");
    const auto failure = [](int error) {
        return NotesFileWrite{false, QString::fromLocal8Bit(std::strerror(error)), {}};
    };
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(errno);
    auto removeTemporary = qScopeGuard([&] { ::unlink(temporary.constData()); });
    // mkostemp made it private; this gives the owner back what a strict umask took. A file
    // system without modes (FAT on a stick) refuses it, and the file stays as it was made.
    (void)::fchmod(fd, S_IRUSR | S_IWUSR);
    if (!writeAll(fd, bytes) || ::fdatasync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return failure(error);
    }
    if (::close(fd) != 0 && errno != EINTR)
        return failure(errno);
    if (::rename(temporary.constData(), targetName.constData()) != 0)
        return failure(errno);
    removeTemporary.dismiss();
    return {true, {}, {}};
}

void NotesFile::report(const QString &line) const
{
    emitLine(sink_, line);
}
