#include "instance/instanceclaim.h"

#include "instance/instancesocket.h"
#include "instance/socketplaces.h"
#include "storage/translatedtext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>
#include <limits>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds retryPause{100};
constexpr milliseconds graceAfterHangUp{1000};

std::string_view requestLine(InstanceRequest request)
{
    return request == InstanceRequest::Reopen ? reopenRequestLine : restoreRequestLine;
}

struct LockHolder {
    qint64 pid = 0;
    QString hostname;
    bool operator==(const LockHolder &) const = default;
};

std::optional<LockHolder> lockHolder(const QLockFile &lock)
{
    LockHolder holder;
    QString application;
    if (!lock.getLockInfo(&holder.pid, &holder.hostname, &application))
        return std::nullopt;
    return holder;
}

InstanceClaim primary(
    std::unique_ptr<QLockFile> lock, const QString &notesDirectory, const SocketPlaces &places)
{
    InstanceClaim claim;
    claim.outcome = InstanceClaim::Outcome::Primary;
    claim.lock = std::move(lock);
    const QStringList paths = instanceSocketPaths(notesDirectory, places, true);
    if (paths.isEmpty()) {
        claim.message = translatedText("InstanceClaim",
            "pemblet: warning: no private directory for the socket of "
            "%1; a second start cannot hand over to this one")
                            .arg(notesDirectory)
                            .toStdString();
    } else {
        claim.socketPath = paths.first();
    }
    return claim;
}

// How long a start may wait for the holder of the lock at lockPath to listen: the rest of
// `reach` since it took the lock, as it may still be launching. A holder that has held the lock
// longer and is not found listening will not be by waiting.
Clock::duration launchTimeLeft(const QString &lockPath, milliseconds reach)
{
    const QDateTime taken = QFileInfo(lockPath).lastModified();
    if (!taken.isValid())
        return reach;
    const qint64 held = taken.msecsTo(QDateTime::currentDateTime());
    return milliseconds(
        std::clamp<qint64>(reach.count() - std::max<qint64>(held, 0), 0, reach.count()));
}

// What a start found at one place the holder's socket may be.
struct Finding {
    QString path;
    HandOver result;
};

// How the holder of a lock failed a start, from what was found where its socket may be: the most
// telling finding, or every place looked at when there was no socket at all.
QString whatWasFound(const std::vector<Finding> &findings, const SocketPlaces &places)
{
    if (findings.empty())
        return translatedText(
            "InstanceClaim", "cannot be reached: there is no private directory for its socket");
    const auto rank = [](HandOver result) {
        switch (result) {
        case HandOver::Quitting:
            return 6;
        case HandOver::Unanswered:
            return 5;
        case HandOver::HungUp:
            return 4;
        case HandOver::Unreachable:
            return 3;
        case HandOver::Refused:
            return 2;
        case HandOver::Absent:
        case HandOver::Answered:
            break;
        }
        return 1;
    };
    const Finding &best = *std::max_element(findings.begin(), findings.end(),
        [&rank](const Finding &a, const Finding &b) { return rank(a.result) < rank(b.result); });
    switch (best.result) {
    case HandOver::Quitting:
        return translatedText("InstanceClaim", "is quitting");
    case HandOver::Unanswered:
        return translatedText("InstanceClaim", "does not answer on %1").arg(best.path);
    case HandOver::HungUp:
        return translatedText("InstanceClaim", "closed %1 without answering").arg(best.path);
    case HandOver::Unreachable:
        return translatedText("InstanceClaim",
            "cannot be reached on %1 (its queue is full, or another user "
            "listens there)")
            .arg(best.path);
    case HandOver::Refused:
        return translatedText("InstanceClaim", "does not listen on %1").arg(best.path);
    case HandOver::Absent:
    case HandOver::Answered:
        break;
    }
    QStringList paths;
    for (const Finding &finding : findings)
        paths.append(finding.path);
    QString said = translatedText("InstanceClaim", "has no socket at %1")
                       .arg(paths.join(translatedText("InstanceClaim", " or ")));
    if (places.runtimeDirectory.isEmpty())
        said += translatedText(
            "InstanceClaim", " (this start has no XDG_RUNTIME_DIR; that process may have one)");
    return said;
}

// Whether no process has this number any more.
bool isGone(qint64 pid)
{
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && ::kill(pid_t(pid), 0) != 0
        && errno == ESRCH;
}

} // namespace

InstanceClaim claimInstance(const QString &notesDirectory, InstanceRequest request,
    const SocketPlaces &places, ClaimPatience patience)
{
    const QString lockPath = QDir(notesDirectory).filePath(QStringLiteral("pemblet.lock"));
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Held for the whole run, so the lock's age says nothing: with the default of 30 s, Qt would
    // take a live instance's lock for stale, and only the file lock on it, which not every file
    // system keeps, would stop Qt from removing it. Only the PID check decides.
    lock->setStaleLockTime(0);
    const std::string_view line = requestLine(request);
    const Clock::time_point started = Clock::now();
    Clock::time_point deadline = started + patience.reach;
    bool graceTaken = false;
    bool quittingHeard = false;
    std::optional<LockHolder> firstHolder;
    bool first = true;
    std::vector<Finding> findings;
    for (;;) {
        errno = 0;
        if (lock->tryLock(0)) {
            InstanceClaim claim = primary(std::move(lock), notesDirectory, places);
            if (quittingHeard && claim.message.empty())
                claim.message = translatedText("InstanceClaim",
                    "pemblet: the Pemblet that held the notes in %1 "
                    "was quitting; this one started once it had ended")
                                    .arg(notesDirectory)
                                    .toStdString();
            return claim;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            const int reason = errno;
            InstanceClaim claim;
            claim.outcome = InstanceClaim::Outcome::Unguarded;
            claim.message
                = translatedText("InstanceClaim",
                    "pemblet: warning: cannot lock %1 (%2); nothing keeps "
                    "a second Pemblet from using the same notes")
                      .arg(lockPath,
                          reason != 0 ? QString::fromLocal8Bit(std::strerror(reason))
                                      : translatedText("InstanceClaim", "permission denied"))
                      .toStdString();
            return claim;
        }
        if (first) {
            firstHolder = lockHolder(*lock);
            deadline = started + launchTimeLeft(lockPath, patience.reach);
            first = false;
        }
        findings.clear();
        bool hungUp = false;
        for (const QString &path : instanceSocketPaths(notesDirectory, places, false)) {
            const HandOver result
                = handOverRequest(QFile::encodeName(path).toStdString(), line, patience.answer);
            if (result == HandOver::Answered) {
                InstanceClaim claim;
                claim.outcome = InstanceClaim::Outcome::HandedOver;
                return claim;
            }
            findings.push_back({path, result});
            hungUp = hungUp || result == HandOver::HungUp;
            // A holder on its way out frees its lock once its last save is written, or gives up on
            // it within its own patience.
            if (result == HandOver::Quitting && !quittingHeard) {
                quittingHeard = true;
                deadline = std::max(deadline, Clock::now() + patience.quitting);
            }
            // A listener found gets the whole patience: it may be busy a moment.
            if (result != HandOver::Absent && result != HandOver::Refused && !graceTaken)
                deadline = std::max(deadline, started + patience.reach);
        }
        if (Clock::now() >= deadline) {
            // A holder that hung up on a request is quitting and frees its lock a moment after its
            // socket; the wait for its answer may have outlasted the deadline.
            if (!hungUp || graceTaken)
                break;
            graceTaken = true;
            deadline = Clock::now() + graceAfterHangUp;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(retryPause, deadline - Clock::now()));
    }

    // Qt takes the holder for alive when its PID now belongs to another process of the same name.
    // Only the kernel knows better: removeStaleLockFile() takes the file's own lock before
    // removing it, which fails while the holder lives. Trusted for a holder on this host that
    // stayed the same all along.
    const std::optional<LockHolder> holder = lockHolder(*lock);
    if (holder && holder == firstHolder && holder->hostname == QSysInfo::machineHostName()
        && lock->removeStaleLockFile() && lock->tryLock(0))
        return primary(std::move(lock), notesDirectory, places);

    InstanceClaim claim;
    claim.outcome = InstanceClaim::Outcome::Failed;
    // Each case says what holds the notes and what the user may remove to start again.
    QString said;
    if (QFileInfo(lockPath).isDir()) {
        said = translatedText("InstanceClaim",
            "pemblet: %1 is a directory, where Pemblet keeps its lock; not "
            "starting. Remove the directory and start again")
                   .arg(lockPath);
    } else if (!holder) {
        said = translatedText("InstanceClaim",
            "pemblet: %1 is not a lock that Pemblet can read; not starting, so "
            "that the notes are not written twice. If no Pemblet uses these "
            "notes, remove it and start again")
                   .arg(lockPath);
    } else if (quittingHeard && holder->hostname == QSysInfo::machineHostName()) {
        said = translatedText("InstanceClaim",
            "pemblet: the Pemblet that holds the notes in %1 (process %2) is "
            "quitting and has not finished saving them; try again in a moment")
                   .arg(notesDirectory, QString::number(holder->pid));
    } else if (holder->hostname != QSysInfo::machineHostName()) {
        said = translatedText("InstanceClaim",
            "pemblet: Pemblet on the computer \"%1\" (process %2) holds %3; not "
            "starting, so that the notes are not written twice. If no Pemblet "
            "runs there any more, remove %3 and start again")
                   .arg(holder->hostname, QString::number(holder->pid), lockPath);
    } else if (isGone(holder->pid)) {
        // Qt would have taken the lock of a process that is gone, had it been able to remove it.
        const QFileInfo lockInfo(lockPath);
        said = lockInfo.ownerId() != ::geteuid()
            ? translatedText("InstanceClaim",
                "pemblet: %1 names process %2, which is gone, but it belongs to %3 "
                "and this user cannot take it over; not starting. Remove it (as %3 "
                "if need be) and start again")
                  .arg(lockPath, QString::number(holder->pid),
                      lockInfo.owner().isEmpty() ? translatedText("InstanceClaim", "another user")
                                                 : lockInfo.owner())
            : translatedText("InstanceClaim",
                "pemblet: %1 names process %2, which is gone, but it cannot be "
                "removed; not starting. Remove it and start again")
                  .arg(lockPath, QString::number(holder->pid));
    } else {
        said = translatedText("InstanceClaim",
            "pemblet: the notes in %1 are held by process %2, which %3; not "
            "starting, so that the notes are not written twice. If that process "
            "is gone, remove %4 and start again")
                   .arg(notesDirectory, QString::number(holder->pid),
                       whatWasFound(findings, places), lockPath);
    }
    claim.message = said.toStdString();
    return claim;
}
